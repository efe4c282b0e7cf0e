/*
 * Turns an FBX record tree into the bytes of a binary file or into ASCII text, and builds trees to
 * feed both. The binary path appends to one growing buffer and goes back to fill in each record
 * header, so buffer positions double as file offsets. The ASCII path walks the same tree, decoding
 * packed arrays on the way. The value helpers choose the type letter that later decides how a
 * number is stored, and the scene builder is composed from them. The deflate helpers make payloads
 * for packed arrays, which the binary path copies as they are.
 */
#include "platform/fbx/fbx_writer.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Good for one document: Write moves out_ away at the end, and offsets count from the start of
// out_, so a second file needs a new writer.
class BinaryWriter {
  public:
    explicit BinaryWriter(const FbxWriteOptions& options) : options_(options), wide_(options.version >= 7500) {}

    // Order matters here: the header must go in first, because the end offsets stored by Record
    // count from the first byte of the file. The null record after the loop closes the top-level
    // list, just as Record closes a list of children.
    std::vector<std::uint8_t> Write(const FbxDocument& document)
    {
        Bytes(kFbxBinaryMagic.data(), kFbxBinaryMagic.size());
        Put<std::uint8_t>(0x1A);
        Put<std::uint8_t>(0x00);
        Put<std::uint32_t>(options_.version);
        for (const FbxRecord& record : document.root.children) Record(record);
        NullRecord();
        // Footer as common exporters write it: an id, padding to 16 bytes, the version, zeros, a magic.
        static const std::uint8_t footerId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                                  0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
        static const std::uint8_t footerMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                     0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
        Bytes(footerId, 16);
        // Rounds the size up to a multiple of 16. At 100 bytes the target is 112, so 12 zeros
        // follow; at 96 the difference is 0 and a full 16 zeros are written instead, so there is
        // padding in either case.
        std::size_t pad = ((out_.size() + 15) & ~std::size_t{15}) - out_.size();
        out_.insert(out_.end(), pad == 0 ? 16 : pad, 0);
        Put<std::uint32_t>(options_.version);
        out_.insert(out_.end(), 120, 0);
        Bytes(footerMagic, 16);
        return std::move(out_);
    }

  private:
    // Copies the value as it lies in memory, so the size of T is the size in the file. Callers
    // name T explicitly for that reason: a deduced int where the format has one byte would shift
    // everything after it.
    template <typename T> void Put(T v) { Bytes(&v, sizeof v); }
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    // Overwrites header space that Record has already reserved at this position; it doesn't grow
    // the buffer. The narrow form keeps the low 32 bits. Names and texts have odd lengths, so a
    // header can start at an unaligned position, hence memcpy.
    void Field(std::size_t at, std::uint64_t v)
    {
        if (wide_)
            std::memcpy(out_.data() + at, &v, 8);
        else {
            const auto narrow = static_cast<std::uint32_t>(v);
            std::memcpy(out_.data() + at, &narrow, 4);
        }
    }
    std::size_t FieldSize() const { return wide_ ? 8 : 4; }
    // An all-zero record header with an empty name marks the end of a list. It takes 3 * 4 + 1 =
    // 13 bytes with narrow fields and 3 * 8 + 1 = 25 with wide ones.
    void NullRecord() { out_.insert(out_.end(), 3 * FieldSize() + 1, 0); }

    // The three header fields are known only once the body is written, so they start as zeros and
    // are filled in last. Example with narrow fields: a record at offset 100 named "P" with one
    // 'I' value has its header at 100 to 111, the name length and name at 112 and 113, and 5 value
    // bytes from 114. It ends at 119, so the fields become 119, 1 and 5.
    void Record(const FbxRecord& record)
    {
        // Kept as an index, not a pointer, because the inserts below can reallocate the buffer.
        const std::size_t start = out_.size();
        out_.insert(out_.end(), 3 * FieldSize(), 0);
        // The name length has a single byte, so a name can be at most 255 bytes long.
        Put<std::uint8_t>(static_cast<std::uint8_t>(record.name.size()));
        Bytes(record.name.data(), record.name.size());
        const std::size_t listStart = out_.size();
        for (const FbxValue& value : record.values) Value(value);
        // Measured before the children are written, since this field covers the values alone.
        const std::size_t listBytes = out_.size() - listStart;
        // A record with values and no children ends right after its values. One with neither still
        // gets the null record, so an empty record has an explicit empty list.
        if (!record.children.empty() || record.values.empty()) {
            for (const FbxRecord& child : record.children) Record(child);
            NullRecord();
        }
        // The end offset is absolute and includes the children and their null record, which lets a
        // reader skip the whole subtree.
        Field(start, out_.size());
        Field(start + FieldSize(), record.values.size());
        Field(start + 2 * FieldSize(), listBytes);
    }

    // Converts the items to the element type of the file, then writes the letter, element count,
    // encoding, stored byte count and data. Doubles become floats for 'f', and 64-bit integers are
    // narrowed for 'i' and 'b'. Three doubles uncompressed take 1 + 4 + 4 + 4 + 24 = 37 bytes.
    template <typename T, typename Source> void Array(char type, const std::vector<Source>& items)
    {
        std::vector<T> raw(items.begin(), items.end());
        const std::size_t bytes = raw.size() * sizeof(T);
        Put<char>(type);
        Put<std::uint32_t>(static_cast<std::uint32_t>(raw.size()));
        if (!options_.compress) {
            Put<std::uint32_t>(0);
            Put<std::uint32_t>(static_cast<std::uint32_t>(bytes));
            Bytes(raw.data(), bytes);
            return;
        }
        // Goes into compress2 as the capacity of the buffer and comes back as the number of bytes
        // used, so the size field and the copy below must come after the call.
        uLongf packed = compressBound(static_cast<uLong>(bytes));
        std::vector<Bytef> buffer(packed);
        compress2(buffer.data(), &packed, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(bytes),
                  Z_DEFAULT_COMPRESSION);
        Put<std::uint32_t>(1);
        Put<std::uint32_t>(static_cast<std::uint32_t>(packed));
        Bytes(buffer.data(), packed);
    }

    void Value(const FbxValue& value)
    {
        // The encoding flag and both lengths come from the value, so options_.compress has no
        // effect on this branch.
        if (value.IsPacked()) { // written as it stands, whatever it claims
            Put<char>(value.type);
            Put<std::uint32_t>(value.length);
            Put<std::uint32_t>(value.compressed ? 1 : 0);
            Put<std::uint32_t>(value.packedBytes);
            Bytes(value.packed, value.packedBytes);
            return;
        }
        switch (value.type) {
        case 'C':
            Put<char>('C');
            // Any non-zero integer is stored as 1.
            Put<std::uint8_t>(value.integer != 0);
            break;
        case 'Y':
            Put<char>('Y');
            Put<std::int16_t>(static_cast<std::int16_t>(value.integer));
            break;
        case 'I':
            Put<char>('I');
            Put<std::int32_t>(static_cast<std::int32_t>(value.integer));
            break;
        case 'L':
            Put<char>('L');
            Put<std::int64_t>(value.integer);
            break;
        case 'F':
            Put<char>('F');
            Put<float>(static_cast<float>(value.real));
            break;
        case 'D':
            Put<char>('D');
            Put<double>(value.real);
            break;
        // Both letters share one layout: a 32-bit length and then the bytes, with no terminator.
        // That lets a text contain zero bytes, as the object names built by ObjectName do.
        case 'S':
        case 'R':
            Put<char>(value.type);
            Put<std::uint32_t>(static_cast<std::uint32_t>(value.text.size()));
            Bytes(value.text.data(), value.text.size());
            break;
        case 'f':
            Array<float>('f', value.reals);
            break;
        case 'd':
            Array<double>('d', value.reals);
            break;
        case 'l':
            Array<std::int64_t>('l', value.integers);
            break;
        case 'i':
            Array<std::int32_t>('i', value.integers);
            break;
        case 'b':
            Array<std::uint8_t>('b', value.integers);
            break;
        default:
            break;
        }
    }

    FbxWriteOptions options_;
    bool wide_;
    // Its size is the current file offset, so everything written has to pass through here in file
    // order.
    std::vector<std::uint8_t> out_;
};

// to_chars gives the shortest digits that read back as the same double, whatever the locale. A
// whole number such as 2 comes out as "2" and gets ".0" so it still reads as a real. An exponent
// ("1e+20") is left alone, and the 'n' in the search set does the same for "inf" and "nan".
std::string Number(double v)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string text(buffer, end);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Binary names hold the name, a zero byte, a one byte and the class; the text form puts the class
// first. "Cube\0\1Model" becomes "Model::Cube" in quotes. The explicit length of 2 is needed
// because the separator starts with a zero byte, which would otherwise end the literal.
std::string AsciiText(const std::string& text)
{
    const std::size_t separator = text.find(std::string_view("\0\1", 2));
    if (separator == std::string::npos) return '"' + text + '"';
    return '"' + text.substr(separator + 2) + "::" + text.substr(0, separator) + '"';
}

// Writes one line per record, tabs giving the depth, and recurses with depth + 1 for the children.
// Unlike the binary form, a record without children gets no braces, even if it has no values
// either.
void AsciiRecord(std::string& out, const FbxRecord& record, int depth)
{
    const std::string indent(depth, '\t');
    // Appended piece by piece: GCC 12 flags "literal" + std::string with a false -Wrestrict at -O3.
    out += indent;
    out += record.name;
    out += ": ";
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        FbxValue decoded;
        std::string ignored;
        // Text has no packed form: a packed array is written with what it decodes to (nothing when broken).
        if (record.values[i].IsPacked() && !DecodeFbxArray(record.values[i], decoded, ignored))
            decoded = FbxValue{record.values[i].type};
        // Refers to either the original or the decoded copy; both outlive this pass of the loop,
        // and unpacked arrays aren't copied.
        const FbxValue& v = record.values[i].IsPacked() ? decoded : record.values[i];
        if (i) out += ", ";
        // An array is its count followed by a block: three integers give "*3 {", then a line "a:
        // 1,2,3", then the closing brace.
        if (v.IsArray()) {
            out += '*';
            out += std::to_string(v.ArraySize());
            out += " {\n";
            out += indent;
            out += "\ta: ";
            for (std::size_t k = 0; k < v.ArraySize(); ++k) {
                if (k) out += ',';
                // The elements sit in one of the two vectors, so an empty reals means they are in
                // integers. An empty array doesn't reach this line.
                out += v.reals.empty() ? std::to_string(v.integers[k]) : Number(v.reals[k]);
            }
            out += '\n';
            out += indent;
            out += '}';
        } else if (v.type == 'S' || v.type == 'R') {
            out += AsciiText(v.text);
        } else if (v.type == 'F' || v.type == 'D') {
            out += Number(v.real);
        } else {
            out += std::to_string(v.integer);
        }
    }
    if (!record.children.empty()) {
        out += " {\n";
        for (const FbxRecord& child : record.children) AsciiRecord(out, child, depth + 1);
        out += indent + "}";
    }
    out += "\n";
}

} // namespace

// The version in the file and the field width come from the options; document.version isn't read
// here, while WriteFbxAscii does use it.
std::vector<std::uint8_t> WriteFbxBinary(const FbxDocument& document, const FbxWriteOptions& options)
{
    return BinaryWriter(options).Write(document);
}

std::string WriteFbxAscii(const FbxDocument& document)
{
    // Splits the number into digits for the heading: 7400 gives 7, then 74 % 10 = 4, then 0, so
    // "7.4.0".
    const std::uint32_t v = document.version;
    std::string out = "; FBX " + std::to_string(v / 1000) + "." + std::to_string(v / 100 % 10) + "." +
                      std::to_string(v % 100) + " project file\n";
    for (const FbxRecord& record : document.root.children) AsciiRecord(out, record, 0);
    return out;
}

// Sizes the output for the worst case, then cuts it to what compress2 reports.
std::vector<std::uint8_t> FbxDeflate(const std::vector<std::uint8_t>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

// Holds the number in 64 bits whatever the letter; narrowing to the width of 'I', 'Y' or 'C'
// happens when the binary writer stores it.
FbxValue FbxInt(std::int64_t v, char type)
{
    FbxValue value;
    value.type = type;
    value.integer = v;
    return value;
}

FbxValue FbxReal(double v)
{
    FbxValue value;
    value.type = 'D';
    value.real = v;
    return value;
}

FbxValue FbxText(std::string s)
{
    FbxValue value;
    value.type = 'S';
    value.text = std::move(s);
    return value;
}

FbxValue FbxReals(std::vector<double> v)
{
    FbxValue value;
    value.type = 'd';
    value.reals = std::move(v);
    return value;
}

// With the default 'i' the elements are held as 64-bit but stored as 32-bit, so they must fit that
// range.
FbxValue FbxInts(std::vector<std::int64_t> v, char type)
{
    FbxValue value;
    value.type = type;
    value.integers = std::move(v);
    return value;
}

FbxRecord FbxMakeRecord(std::string name, std::vector<FbxValue> values, std::vector<FbxRecord> children)
{
    FbxRecord record;
    record.name = std::move(name);
    record.values = std::move(values);
    record.children = std::move(children);
    return record;
}

namespace {

FbxRecord Property(const char* name, const char* type, const char* label, FbxValue value)
{
    return FbxMakeRecord("P", {FbxText(name), FbxText(type), FbxText(label), FbxText(""), std::move(value)});
}

// The length of 2 keeps the separator's leading zero byte; as a plain C string it would add
// nothing. AsciiText looks for this same pair.
std::string ObjectName(const std::string& name, const char* type)
{
    return name + std::string("\0\1", 2) + type;
}

} // namespace

// Objects and connections are collected side by side in one loop over the meshes and appended to
// the document after it, so the records of a mesh refer to each other by id.
FbxDocument MakeFbxMeshScene(const std::vector<FbxMeshSpec>& meshes, std::uint32_t version, const std::string& creator,
                             const FbxAxisSystem& axes)
{
    FbxDocument document;
    document.version = version;
    document.binary = true;
    auto& top = document.root.children;
    top.push_back(FbxMakeRecord("FBXHeaderExtension", {},
                                {FbxMakeRecord("FBXHeaderVersion", {FbxInt(1003, 'I')}),
                                 FbxMakeRecord("FBXVersion", {FbxInt(version, 'I')}),
                                 FbxMakeRecord("Creator", {FbxText(creator)})}));
    top.push_back(
        FbxMakeRecord("GlobalSettings", {},
                      {FbxMakeRecord("Version", {FbxInt(1000, 'I')}),
                       FbxMakeRecord("Properties70", {},
                                     {Property("UpAxis", "int", "Integer", FbxInt(axes.upAxis, 'I')),
                                      Property("UpAxisSign", "int", "Integer", FbxInt(axes.upSign, 'I')),
                                      Property("FrontAxis", "int", "Integer", FbxInt(axes.frontAxis, 'I')),
                                      Property("FrontAxisSign", "int", "Integer", FbxInt(axes.frontSign, 'I')),
                                      Property("CoordAxis", "int", "Integer", FbxInt(axes.coordAxis, 'I')),
                                      Property("CoordAxisSign", "int", "Integer", FbxInt(axes.coordSign, 'I')),
                                      Property("UnitScaleFactor", "double", "Number", FbxReal(1.0))})}));
    FbxRecord objects = FbxMakeRecord("Objects");
    FbxRecord connections = FbxMakeRecord("Connections");
    // Each mesh takes two consecutive ids: the first gets 1000000 for its geometry and 1000001 for
    // its model, the second 1000002 and 1000003. Starting well above 0 keeps them apart from 0,
    // which stands for the scene root in the connections.
    std::int64_t id = 1000000;
    for (const FbxMeshSpec& mesh : meshes) {
        const std::int64_t geometryId = id++;
        const std::int64_t modelId = id++;
        FbxRecord geometry = FbxMakeRecord(
            "Geometry", {FbxInt(geometryId), FbxText(ObjectName(mesh.name, "Geometry")), FbxText("Mesh")},
            {FbxMakeRecord("Vertices", {FbxReals(mesh.vertices)}),
             FbxMakeRecord("PolygonVertexIndex", {FbxInts(std::vector<std::int64_t>(mesh.polygonVertexIndex.begin(),
                                                                                    mesh.polygonVertexIndex.end()))}),
             FbxMakeRecord("GeometryVersion", {FbxInt(124, 'I')})});
        // Lists the layer elements the geometry has, so it is extended in step with the two
        // optional blocks below and attached after them.
        FbxRecord layer = FbxMakeRecord("Layer", {FbxInt(0, 'I')}, {FbxMakeRecord("Version", {FbxInt(100, 'I')})});
        if (!mesh.normals.empty()) {
            geometry.children.push_back(
                FbxMakeRecord("LayerElementNormal", {FbxInt(0, 'I')},
                              {FbxMakeRecord("Version", {FbxInt(101, 'I')}), FbxMakeRecord("Name", {FbxText("")}),
                               FbxMakeRecord("MappingInformationType", {FbxText("ByPolygonVertex")}),
                               FbxMakeRecord("ReferenceInformationType", {FbxText("Direct")}),
                               FbxMakeRecord("Normals", {FbxReals(mesh.normals)})}));
            layer.children.push_back(FbxMakeRecord("LayerElement", {},
                                                   {FbxMakeRecord("Type", {FbxText("LayerElementNormal")}),
                                                    FbxMakeRecord("TypedIndex", {FbxInt(0, 'I')})}));
        }
        // Unlike the normals, UVs carry an index array, so corners can share a pair; uvIndex needs
        // one entry per polygon vertex.
        if (!mesh.uvs.empty()) {
            geometry.children.push_back(FbxMakeRecord(
                "LayerElementUV", {FbxInt(0, 'I')},
                {FbxMakeRecord("Version", {FbxInt(101, 'I')}), FbxMakeRecord("Name", {FbxText("UVMap")}),
                 FbxMakeRecord("MappingInformationType", {FbxText("ByPolygonVertex")}),
                 FbxMakeRecord("ReferenceInformationType", {FbxText("IndexToDirect")}),
                 FbxMakeRecord("UV", {FbxReals(mesh.uvs)}),
                 FbxMakeRecord("UVIndex",
                               {FbxInts(std::vector<std::int64_t>(mesh.uvIndex.begin(), mesh.uvIndex.end()))})}));
            layer.children.push_back(FbxMakeRecord(
                "LayerElement", {},
                {FbxMakeRecord("Type", {FbxText("LayerElementUV")}), FbxMakeRecord("TypedIndex", {FbxInt(0, 'I')})}));
        }
        geometry.children.push_back(std::move(layer));
        objects.children.push_back(std::move(geometry));
        objects.children.push_back(FbxMakeRecord(
            "Model", {FbxInt(modelId), FbxText(ObjectName(mesh.name, "Model")), FbxText("Mesh")},
            {FbxMakeRecord("Version", {FbxInt(232, 'I')}), FbxMakeRecord("Properties70"),
             FbxMakeRecord("Shading", {FbxInt(1, 'C')}), FbxMakeRecord("Culling", {FbxText("CullingOff")})}));
        // Child id first, then parent: the model hangs under the root, and the geometry under the
        // model.
        connections.children.push_back(FbxMakeRecord("C", {FbxText("OO"), FbxInt(modelId), FbxInt(0)}));
        connections.children.push_back(FbxMakeRecord("C", {FbxText("OO"), FbxInt(geometryId), FbxInt(modelId)}));
    }
    top.push_back(std::move(objects));
    top.push_back(std::move(connections));
    return document;
}

// Feeds zlib a shared block of 1 MiB again and again, so the input never needs count bytes of
// memory. For 2.5 MiB the passes take 1, 1 and 0.5 MiB, the last one with Z_FINISH. A count of 0
// still runs one pass and yields a complete empty stream, which is why the loop tests at the end.
std::vector<std::uint8_t> FbxDeflateZeros(std::uint64_t count)
{
    // The zeroed struct leaves the allocator hooks null, which makes zlib use its default ones;
    // this has to be in place before deflateInit.
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    static const std::vector<std::uint8_t> zeros(1 << 20, 0);
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[1 << 14];
    std::uint64_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(take);
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means zlib may hold more, so it is called again until space is left
        // over. By then the input is used up and next_in can be set anew.
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

FbxValue FbxPackedArray(char type, std::uint32_t length, const std::vector<std::uint8_t>& zlibBytes)
{
    FbxValue value;
    value.type = type;
    // Borrows the vector's storage, so the vector must also not be resized or reassigned while the
    // value is in use.
    value.packed = zlibBytes.data();
    value.packedBytes = static_cast<std::uint32_t>(zlibBytes.size());
    value.length = length;
    value.compressed = true;
    return value;
}
