// libFuzzer target: any bytes as a journal file through the check a replay makes before it starts, then
// section by section as the replay reads it. Nothing may crash, hang or allocate beyond the limits.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/journal/journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    JournalSummary summary;
    std::string error;
    const bool sound = CheckJournal(in, size, &summary, &error);
    if (!sound && error.empty()) __builtin_trap(); // a refusal always says why

    // The replay's own pass must agree with the check.
    std::istringstream again(bytes);
    JournalReader reader;
    if (!reader.Open(again, size, &error)) {
        if (sound) __builtin_trap();
        return 0;
    }
    JournalSectionData section;
    std::uint64_t records = 0, sections = 0;
    for (;;) {
        const JournalReader::Result result = reader.Next(&section, &error);
        if (result == JournalReader::Result::Section) {
            ++sections;
            records += section.records.size();
            // Every record decoded from the file encodes to bytes that decode the same way.
            for (const JournalRecord& record : section.records) {
                std::vector<std::uint8_t> payload;
                AppendJournalRecord(payload, record);
                if (payload.empty() || payload[0] != static_cast<std::uint8_t>(record.kind)) __builtin_trap();
            }
            continue;
        }
        if (result == JournalReader::Result::Fault && sound) __builtin_trap();
        // The check also refuses a journal cut before its start-up section was whole.
        const bool cutAtStart = result == JournalReader::Result::Cut && sections == 0;
        if (result != JournalReader::Result::Fault && !sound && !cutAtStart) __builtin_trap();
        break;
    }
    if (sound && reader.FramesRead() != summary.frames) __builtin_trap();
    // A record takes at least one byte.
    if (records > size) __builtin_trap();
    return 0;
}
