// The buffer ring behind dynamic buffers (see GlBuffer in d3d11_objects.h).
#include <algorithm>

#include "platform/linux/d3d11/d3d11_objects.h"

namespace d3d11_gl {

GlBuffer::GlBuffer(Core core, const D3D11_BUFFER_DESC& desc) : Object(std::move(core)), desc_(desc)
{
    glGenBuffers(1, &name_);
}
GlBuffer::~GlBuffer()
{
    if (core_->Use()) {
        glDeleteBuffers(1, &name_);
        for (GLsync& fence : fences_)
            if (fence) glDeleteSync(fence);
    }
}

bool GlBuffer::MakeRing()
{
    alignment_ =
        (desc_.BindFlags & D3D11_BIND_CONSTANT_BUFFER) ? static_cast<UINT>(std::max(16, core_->uniformAlignment)) : 16;
    // Eight writes of the whole buffer fit in a lap; a large buffer (a frame's text, megabytes) gets
    // room for two, where eight would hold gigabytes the draws never need at once.
    const std::size_t width = Align(desc_.ByteWidth);
    const std::size_t laps = width * 8 <= kRingMaximum ? 8 : 2;
    return Allocate(std::max<std::size_t>(kRingMinimum, laps * width));
}

void* GlBuffer::Discard(UINT stride)
{
    std::size_t next = offset_;
    if (used_ > 0) next = Align(offset_ + used_);
    // Vertex regions start at a whole vertex, so draws reach them through the base vertex.
    if (stride > 0 && next % stride != 0) next += stride - next % stride;
    used_ = 0;
    const std::size_t half = capacity_ / 2;
    if (next + desc_.ByteWidth > capacity_) {
        if (core_->frame - lapFrame_ < 2 && capacity_ < kRingMaximum) {
            // A whole lap inside one frame: too small. GL keeps the old memory until drawn.
            for (GLsync& fence : fences_)
                if (fence) glDeleteSync(fence), fence = nullptr;
            const GLuint old = name_;
            glGenBuffers(1, &name_);
            glDeleteBuffers(1, &old);
            if (!Allocate(capacity_ * 2)) return nullptr;
            return ring_;
        }
        Enter(1, 0);
        next = 0;
        lapFrame_ = core_->frame;
    } else if (offset_ < half && next + desc_.ByteWidth > half) {
        Enter(0, 1);
    }
    offset_ = static_cast<UINT>(next);
    return ring_ + offset_;
}

bool GlBuffer::Allocate(std::size_t capacity)
{
    constexpr GLbitfield kFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferStorage(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, kFlags);
    ring_ = static_cast<std::uint8_t*>(
        glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(capacity), kFlags));
    if (!ring_) return false;
    capacity_ = capacity;
    storage_ = core_->nextSerial++;
    offset_ = 0;
    used_ = 0;
    lapFrame_ = core_->frame;
    return true;
}

void GlBuffer::Enter(int done, int next)
{
    if (fences_[done]) glDeleteSync(fences_[done]);
    fences_[done] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (GLsync fence = fences_[next]) {
        while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
        }
        glDeleteSync(fence);
        fences_[next] = nullptr;
    }
}

} // namespace d3d11_gl
