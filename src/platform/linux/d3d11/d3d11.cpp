// Direct3D 11 device, immediate context and swap chain on OpenGL 3.3 core.
#include "platform/d3d11.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/linux/d3d11/d3d11_internal.h"
#include "platform/linux/win32/sdl_window.h"
#include "platform/text/text_convert.h"

// ---- Faults -----------------------------------------------------------------------------------
namespace {

// One entry per GraphicsCall value. An armed entry lets `skip` matching calls through and makes
// the next one fail with `code`. A `filter` of 0 matches whatever kind the call passes, another
// value just the kind equal to it. With skip 2, the first two matching calls go through and the
// third fails.
struct Fault {
    bool armed = false;
    unsigned skip = 0;
    HRESULT code = 0;
    UINT filter = 0;
};
std::array<Fault, static_cast<std::size_t>(GraphicsCall::Count)> faults;

// Indexed by the numeric value of GraphicsCall in both directions: GraphicsCallName looks a name
// up by index, GraphicsCallFromName turns a found index back into the enum. A new enumerator needs
// its name at the same position here; the assertion below compares the counts, not the order.
constexpr const char* kCallNames[] = {"CreateDXGIFactory",
                                      "EnumAdapters",
                                      "EnumOutputs",
                                      "GetDisplayModeListCount",
                                      "GetDisplayModeListFill",
                                      "AdapterGetDesc",
                                      "GlobalMemoryStatusEx",
                                      "D3D11CreateDeviceAndSwapChain",
                                      "CreateTexture2D",
                                      "CreateDepthStencilState",
                                      "CreateDepthStencilView",
                                      "GetBuffer",
                                      "CreateRenderTargetView",
                                      "CreateRasterizerState",
                                      "CreateBlendState",
                                      "D3DCompileFromFile",
                                      "CreateVertexShader",
                                      "CreatePixelShader",
                                      "CreateInputLayout",
                                      "CreateBuffer",
                                      "Map"};
static_assert(std::size(kCallNames) == static_cast<std::size_t>(GraphicsCall::Count));

// Turns the environment variable into one armed entry, once per process. The rule reads
// Name#skip@filter=code with the # and @ parts optional: CreateBuffer#2=0x8007000E lets two buffer
// creations pass and fails the third with that code. The functions that change or query the table
// call this first, so a later FailGraphicsCall overrides the variable and not the reverse.
void ReadFaultFromEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* text = std::getenv("KORVEL_GRAPHICS_FAULT");
        if (!text || !*text) return;
        const std::string rule = text;
        const auto equals = rule.find('=');
        // The name ends at whichever of '=', '#' and '@' comes first. A missing one gives npos,
        // the largest value, so it drops out of the minimum by itself.
        const auto name = rule.substr(0, std::min({equals, rule.find('#'), rule.find('@')}));
        GraphicsCall call;
        if (equals == std::string::npos || !GraphicsCallFromName(name, &call)) {
            std::fprintf(stderr, "KORVEL_GRAPHICS_FAULT: cannot read \"%s\"\n", text);
            return;
        }
        // Options are looked for in front of '=', so nothing in the code part can be taken for
        // one.
        const std::string head = rule.substr(0, equals);
        unsigned skip = 0;
        UINT filter = 0;
        // strtoul stops at the first character it cannot use, so in Map#3@4 the skip count reads
        // as 3, and the two options may come in either order. Base 0 accepts decimal, 0x hex and
        // octal with a leading zero.
        if (const auto at = head.find('#'); at != std::string::npos)
            skip = static_cast<unsigned>(std::strtoul(head.c_str() + at + 1, nullptr, 0));
        if (const auto at = head.find('@'); at != std::string::npos)
            filter = static_cast<UINT>(std::strtoul(head.c_str() + at + 1, nullptr, 0));
        // A failing HRESULT has its top bit set, which does not fit a signed 32-bit parse. It is
        // read as unsigned and then converted, so 0x80004005 becomes the matching negative code.
        const auto code = static_cast<HRESULT>(std::strtoul(rule.c_str() + equals + 1, nullptr, 0));
        faults[static_cast<std::size_t>(call)] = {true, skip, code, filter};
    });
}

} // namespace

// Replaces whatever was armed for this call, an entry from the environment included: there is one
// slot per call, not a queue.
void FailGraphicsCall(GraphicsCall call, HRESULT code, unsigned skip, UINT filter) {
    ReadFaultFromEnvironment();
    faults[static_cast<std::size_t>(call)] = {true, skip, code, filter};
}

void ClearGraphicsFaults() {
    // Reading the environment before the wipe uses up the one-time read. Otherwise the next
    // faultable call would read the variable and arm its fault again.
    ReadFaultFromEnvironment();
    faults.fill({});
}

// An out-of-range value gives an empty string rather than null, so the result can be printed
// directly.
const char* GraphicsCallName(GraphicsCall call) {
    const auto index = static_cast<std::size_t>(call);
    return index < std::size(kCallNames) ? kCallNames[index] : "";
}

// Exact, case-sensitive search. `*call` is left untouched when the name is unknown.
bool GraphicsCallFromName(const std::string& name, GraphicsCall* call) {
    for (std::size_t i = 0; i < std::size(kCallNames); ++i) {
        if (name == kCallNames[i]) {
            *call = static_cast<GraphicsCall>(i);
            return true;
        }
    }
    return false;
}

// Asked at the top of an entry point, before its arguments are checked: true means return `*code`
// and do nothing else. A call whose kind does not match the filter neither fails nor counts
// towards the skip.
bool TakeGraphicsFault(GraphicsCall call, HRESULT* code, UINT kind) {
    ReadFaultFromEnvironment();
    Fault& fault = faults[static_cast<std::size_t>(call)];
    if (!fault.armed || (fault.filter != 0 && fault.filter != kind)) return false;
    if (fault.skip > 0) {
        --fault.skip;
        return false;
    }
    // One shot: the entry disarms itself, so a retry of the same call goes through.
    fault.armed = false;
    *code = fault.code;
    return true;
}

// Null is treated as an empty string.
std::string NarrowText(const wchar_t* text) {
    return WideToUtf8(text ? text : L"");
}

// ---- Objects ----------------------------------------------------------------------------------
namespace {

// What every object of one device shares: the GL context. It dies with the last of the device,
// the immediate context and the swap chain; objects outliving it only free their memory.
struct DeviceCore {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool clipControl = false;
    // Counts devices, immediate contexts and swap chains, apart from the shared_ptr's own count.
    // Buffers, textures and states also hold the Core, which keeps this struct in memory, but they
    // do not keep the GL context open.
    int owners = 0;
    // The one vertex array object, bound by the immediate context when it sets up its fixed state.
    GLuint vao = 0;
    // Code that binds another draw framebuffer for a moment has to put this one back, because the
    // context does not bind it again before a draw.
    GLuint drawFramebuffer = 0; // what the immediate context draws into
    // Source of object serials and ring storage ids. It starts at 1, which leaves 0 free for
    // "nothing", and a number is not handed out twice, unlike a pointer or a GL name, which can
    // come back after a delete.
    std::uint64_t nextSerial = 1;
    std::uint64_t frame = 0;        // presents so far
    bool persistentMapping = false; // glBufferStorage with persistent, coherent maps
    GLint uniformAlignment = 256;   // GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT
    bool colorMaskAll = true;       // the colour write mask is all four channels
    bool blendDirty = false;        // someone changed the blend/colour-mask state behind the context

    bool Alive() const { return gl != nullptr; }
    // Makes the context current; false once it is gone.
    bool Use() const {
        // At exit SDL may already be down, taking the context with it.
        if (!gl || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
        if (SDL_GL_GetCurrentContext() != gl) SDL_GL_MakeCurrent(window, gl);
        return true;
    }
    void AddOwner() { ++owners; }
    // The last owner takes the context down. The context is made non-current before it is deleted,
    // and clearing `gl` makes later Use() calls return false, so objects released afterwards skip
    // their GL deletes.
    void DropOwner() {
        if (--owners > 0 || !gl) return;
        if (SDL_GL_GetCurrentContext() == gl) SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(gl);
        gl = nullptr;
    }
};
using Core = std::shared_ptr<DeviceCore>;

template <class Interface> class Object : public Interface {
  public:
    // core_ is declared before serial_ and therefore initialised first. The serial has to be drawn
    // through core_, because the parameter has been moved from by then.
    explicit Object(Core core) : core_(std::move(core)), serial_(core_->nextSerial++) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is copied out first, as the member no longer exists after `delete this`.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    const Core& core() const { return core_; }
    std::uint64_t serial() const { return serial_; }

  protected:
    Core core_;

  private:
    std::uint64_t serial_;
    // A new object belongs to its creator, so the first Release without an AddRef destroys it.
    ULONG refs_ = 1;
};

// Makes `slot` hold a counted reference to `value`; null on either side is fine. The new object is
// referenced before the old one is released, since releasing the old one could otherwise drop the
// last reference that keeps the new one alive.
template <class T> void SetReference(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

// A dynamic buffer lives in a ring of GL memory mapped once, persistently: each write-discard Map
// hands out the next free region, so earlier draws keep theirs and no map call, orphaning or stall
// happens per update. The region moves only past the bytes draws actually read (a box uses 224
// bytes of a 14 KB vertex buffer), and the context passes its offset to the draw (base vertex,
// index offset, uniform buffer range). The ring doubles when one frame fills it; fences at each
// half keep the CPU from overwriting what the GPU has not read yet.
class GlBuffer final : public Object<ID3D11Buffer> {
  public:
    // Just reserves a GL name. CreateBuffer gives it memory afterwards, through MakeRing or with
    // glBufferData.
    GlBuffer(Core core, const D3D11_BUFFER_DESC& desc) : Object(std::move(core)), desc_(desc) {
        glGenBuffers(1, &name_);
    }
    // Deleting the GL buffer also ends its persistent mapping, so ring_ needs no separate unmap.
    ~GlBuffer() override {
        if (core_->Use()) {
            glDeleteBuffers(1, &name_);
            for (GLsync& fence : fences_)
                if (fence) glDeleteSync(fence);
        }
    }
    void GetDesc(D3D11_BUFFER_DESC* desc) override { *desc = desc_; }
    GLuint name() const { return name_; }
    const D3D11_BUFFER_DESC& desc() const { return desc_; }
    bool mapped = false;

    bool ring() const { return ring_ != nullptr; }
    // Changes whenever the GL buffer behind the object is replaced (a grown ring).
    std::uint64_t storage() const { return storage_; }
    // Map is given the resource without its binding, so IASetVertexBuffers leaves the stride here
    // for Discard to align by. It stays 0 for a buffer that was not bound as vertex input.
    UINT vertexStride = 0; // as last bound for vertex input
    // Byte offset of the current contents in the GL buffer (0 without a ring).
    UINT offset() const { return offset_; }
    std::uint8_t* contents() const { return ring_ ? ring_ + offset_ : nullptr; }
    // A draw read the current contents up to this many bytes.
    void Used(UINT bytes) { used_ = std::max(used_, std::min(bytes, desc_.ByteWidth)); }

    // Gives the buffer its ring; false when the driver cannot map persistently (plain maps then).
    bool MakeRing() {
        // Constant buffers are bound with glBindBufferRange, whose offset must be a multiple of
        // the driver's uniform alignment. With an alignment of 256, a region at 0 with 80 bytes
        // used is followed by one at 256.
        alignment_ = (desc_.BindFlags & D3D11_BIND_CONSTANT_BUFFER)
                         ? static_cast<UINT>(std::max(16, core_->uniformAlignment))
                         : 16;
        // Room for at least eight regions, so that one step cannot jump over a whole half, which
        // the fencing in Discard depends on. A 14336-byte buffer asks for 114688 bytes; a 64-byte
        // one gets the 65536 minimum.
        return Allocate(std::max<std::size_t>(kRingMinimum, 8 * Align(desc_.ByteWidth)));
    }

    // The region for the next write-discard map; null when the ring cannot grow.
    void* Discard(UINT stride) {
        // Contents that no draw has read can be overwritten in place, so the region moves on just
        // when used_ is above 0.
        std::size_t next = offset_;
        // The step covers the bytes used, not the full width of the buffer. From offset 0 with 100
        // bytes used, aligning to 16 gives 112, and a stride of 12 then moves the region to 120.
        if (used_ > 0) next = Align(offset_ + used_);
        // Vertex regions start at a whole vertex, so draws reach them through the base vertex.
        if (stride > 0 && next % stride != 0) next += stride - next % stride;
        used_ = 0;
        const std::size_t half = capacity_ / 2;
        // The full width has to fit, since the caller may write all of it, however little the last
        // draws used.
        if (next + desc_.ByteWidth > capacity_) {
            // Wrapping this soon would mean waiting for the GPU to finish data queued moments ago,
            // so the ring grows instead. A lap that began two or more presents ago, or a ring
            // already at its maximum, wraps around.
            if (core_->frame - lapFrame_ < 2 && capacity_ < kRingMaximum) {
                // A whole lap inside one frame: too small. GL keeps the old memory until drawn.
                for (GLsync& fence : fences_)
                    if (fence) glDeleteSync(fence), fence = nullptr;
                // The new name is made before the old one is deleted, so the two differ. The fresh
                // storage id from Allocate then tells the context that its remembered bindings are
                // out of date.
                const GLuint old = name_;
                glGenBuffers(1, &name_);
                glDeleteBuffers(1, &old);
                if (!Allocate(capacity_ * 2)) return nullptr;
                return ring_;
            }
            // Back to the start: the first half is about to be written again, so its fence from
            // this lap has to pass first.
            Enter(1, 0);
            next = 0;
            lapFrame_ = core_->frame;
        } else if (offset_ < half && next + desc_.ByteWidth > half) {
            // A region may straddle the middle. offset_ is then still in the first half, and the
            // following step comes here again: it renews that half's fence, so that draws from the
            // straddling region are covered too, and finds no fence left to wait for on the second
            // half.
            Enter(0, 1);
        }
        offset_ = static_cast<UINT>(next);
        return ring_ + offset_;
    }

  private:
    static constexpr std::size_t kRingMinimum = 64 * 1024;
    static constexpr std::size_t kRingMaximum = 64 * 1024 * 1024;

    // Rounds up by division, so the alignment need not be a power of two: 100 bytes at alignment
    // 16 become 112.
    std::size_t Align(std::size_t bytes) const { return (bytes + alignment_ - 1) / alignment_ * alignment_; }

    // Gives name_ immutable storage and keeps it mapped. A buffer name can receive such storage
    // once, which is why Discard makes a new name before growing. Offset, usage and lap start
    // over, and the old contents are not carried across, as a write-discard map does not expect
    // them.
    bool Allocate(std::size_t capacity) {
        constexpr GLbitfield kFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        // Uploads and maps go through the copy-write target because binding there leaves the
        // vertex, index and uniform bindings alone.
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

    // Leaving half `done` for half `next`: fence what was drawn from `done`, wait until the GPU has
    // read `next` from the previous lap.
    void Enter(int done, int next) {
        // An older fence for this half is superseded: the new one stands later in the command
        // stream and covers the same draws.
        if (fences_[done]) glDeleteSync(fences_[done]);
        fences_[done] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (GLsync fence = fences_[next]) {
            // The flush bit gets the fence itself submitted to the GPU; without it the wait might
            // not end. Each round lasts up to one second, and a result other than a timeout, a
            // failed wait included, leaves the loop.
            while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
            }
            glDeleteSync(fence);
            fences_[next] = nullptr;
        }
    }

    D3D11_BUFFER_DESC desc_;
    GLuint name_ = 0;
    std::uint64_t storage_ = 0;
    std::uint8_t* ring_ = nullptr;
    std::size_t capacity_ = 0;
    UINT offset_ = 0;
    // Furthest byte draws have read in the current region, counted from the region's start and
    // capped at ByteWidth; 0 means untouched.
    UINT used_ = 0;
    UINT alignment_ = 16;
    // Value of the core's frame counter when the current lap of the ring began.
    std::uint64_t lapFrame_ = 0;
    // One fence per half of the ring, null when there is nothing to wait for.
    GLsync fences_[2] = {};
};

// A GL texture name with the description it was created from. The constructor allocates no image;
// its creator follows up with glTexImage2D. Views and the viewport code read format and size back
// from desc().
class GlTexture final : public Object<ID3D11Texture2D> {
  public:
    GlTexture(Core core, const D3D11_TEXTURE2D_DESC& desc) : Object(std::move(core)), desc_(desc) {
        glGenTextures(1, &name_);
    }
    ~GlTexture() override {
        if (core_->Use()) glDeleteTextures(1, &name_);
    }
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) override { *desc = desc_; }
    GLuint name() const { return name_; }
    const D3D11_TEXTURE2D_DESC& desc() const { return desc_; }

  private:
    D3D11_TEXTURE2D_DESC desc_;
    GLuint name_ = 0;
};

// A view: the texture, and a framebuffer holding only it (for clearing).
template <class Interface> class GlView final : public Object<Interface> {
  public:
    GlView(Core core, GlTexture* texture, GLenum attachment)
        : Object<Interface>(std::move(core)), texture_(texture) {
        // The view holds its own reference, so the caller may release the texture and go on using
        // the view.
        texture_->AddRef();
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture_->name(), 0);
        // Without a colour attachment the default colour draw buffer would point at nothing, which
        // can make the framebuffer incomplete, so it is switched off before the status check.
        if (attachment == GL_DEPTH_ATTACHMENT) glDrawBuffer(GL_NONE);
        // A constructor cannot return a result, so it is kept here. The device's Create methods
        // test complete() and release the view when it is false.
        complete_ = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, this->core_->drawFramebuffer);
    }
    ~GlView() override {
        if (this->core_->Use()) glDeleteFramebuffers(1, &framebuffer_);
        texture_->Release();
    }
    GlTexture* texture() const { return texture_; }
    GLuint framebuffer() const { return framebuffer_; }
    bool complete() const { return complete_; }

  private:
    GlTexture* texture_;
    GLuint framebuffer_ = 0;
    bool complete_ = false;
};
using GlRenderTargetView = GlView<ID3D11RenderTargetView>;
using GlDepthStencilView = GlView<ID3D11DepthStencilView>;

// A fixed copy of the description with no GL object behind it. GlContext turns it into GL calls
// when the state is bound, and again when that part of the GL state has to be restored.
template <class Interface, class Desc> class GlState final : public Object<Interface> {
  public:
    GlState(Core core, const Desc& desc) : Object<Interface>(std::move(core)), desc(desc) {}
    const Desc desc;
};
using GlDepthStencilState = GlState<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;
using GlBlendState = GlState<ID3D11BlendState, D3D11_BLEND_DESC>;
using GlRasterizerState = GlState<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;

// A compiled GL shader with its translation, whose uniform block list is needed later, when
// LinkProgram assigns binding points. Deleting the GL shader leaves the programs already linked
// from it working.
template <class Interface> class GlShader final : public Object<Interface> {
  public:
    GlShader(Core core, GLuint shader, ShaderTranslation translation)
        : Object<Interface>(std::move(core)), shader(shader), translation(std::move(translation)) {}
    ~GlShader() override {
        if (this->core_->Use()) glDeleteShader(shader);
    }
    const GLuint shader;
    const ShaderTranslation translation;
};
using GlVertexShader = GlShader<ID3D11VertexShader>;
using GlPixelShader = GlShader<ID3D11PixelShader>;

// One vertex input in the terms of glVertexAttribPointer. The offset counts from the start of a
// vertex, not from the start of the buffer.
struct Attribute {
    GLuint location;
    GLint components;
    GLenum type;
    UINT offset;
};
class GlInputLayout final : public Object<ID3D11InputLayout> {
  public:
    GlInputLayout(Core core, std::vector<Attribute> attributes)
        : Object(std::move(core)), attributes(std::move(attributes)) {}
    const std::vector<Attribute> attributes;
};

// GL reports a failed allocation through its error flags, not through the call that failed. The
// loop reads until no error is left, so nothing stays behind to be found by the next check.
bool CheckGlOutOfMemory() {
    bool outOfMemory = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (error == GL_OUT_OF_MEMORY) outOfMemory = true;
    return outOfMemory;
}

// CreateDepthStencilState has checked the range, so for a bound state the default branch stands
// for ALWAYS.
GLenum CompareFunction(D3D11_COMPARISON_FUNC f) {
    switch (f) {
    case D3D11_COMPARISON_NEVER:
        return GL_NEVER;
    case D3D11_COMPARISON_LESS:
        return GL_LESS;
    case D3D11_COMPARISON_EQUAL:
        return GL_EQUAL;
    case D3D11_COMPARISON_LESS_EQUAL:
        return GL_LEQUAL;
    case D3D11_COMPARISON_GREATER:
        return GL_GREATER;
    case D3D11_COMPARISON_NOT_EQUAL:
        return GL_NOTEQUAL;
    case D3D11_COMPARISON_GREATER_EQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Names the eight factors ValidBlend lets through. A description with blending off is not checked,
// but ApplyBlendState does not translate its factors either.
GLenum BlendFactor(D3D11_BLEND b) {
    switch (b) {
    case D3D11_BLEND_ZERO:
        return GL_ZERO;
    case D3D11_BLEND_ONE:
        return GL_ONE;
    case D3D11_BLEND_SRC_COLOR:
        return GL_SRC_COLOR;
    case D3D11_BLEND_INV_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3D11_BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case D3D11_BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3D11_BLEND_DEST_ALPHA:
        return GL_DST_ALPHA;
    case D3D11_BLEND_INV_DEST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    default:
        return GL_ONE;
    }
}

GLenum BlendEquation(D3D11_BLEND_OP op) {
    switch (op) {
    case D3D11_BLEND_OP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3D11_BLEND_OP_REV_SUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3D11_BLEND_OP_MIN:
        return GL_MIN;
    case D3D11_BLEND_OP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Relies on ZERO to INV_DEST_ALPHA being one unbroken run in Direct3D's numbering. Constant and
// dual-source factors lie beyond it and are refused.
bool ValidBlend(D3D11_BLEND b) {
    return b >= D3D11_BLEND_ZERO && b <= D3D11_BLEND_INV_DEST_ALPHA;
}
bool ValidBlendOp(D3D11_BLEND_OP op) {
    return op >= D3D11_BLEND_OP_ADD && op <= D3D11_BLEND_OP_MAX;
}

// Components, GL type and size in bytes of a vertex format; false for formats not offered.
bool VertexFormat(DXGI_FORMAT format, GLint* components, GLenum* type, UINT* size) {
    // The formats offered consist of 32-bit floats, so the size follows from the component count:
    // three components make 12 bytes.
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        *components = 4;
        break;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        *components = 3;
        break;
    case DXGI_FORMAT_R32G32_FLOAT:
        *components = 2;
        break;
    case DXGI_FORMAT_R32_FLOAT:
        *components = 1;
        break;
    // The outputs are not set for a refused format, so the caller has to test the result before
    // using them.
    default:
        return false;
    }
    *type = GL_FLOAT;
    *size = static_cast<UINT>(*components) * 4;
    return true;
}

// Returns 0 on failure, after printing the driver's log together with the source that caused it.
// GL does not use 0 as a shader name, so the result is unambiguous.
GLuint CompileGlShader(GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "GL shader compilation failed: %s\n%s\n", log, source.c_str());
    glDeleteShader(shader);
    return 0;
}

// ---- Device -----------------------------------------------------------------------------------
class GlDevice final : public Object<ID3D11Device> {
  public:
    // Being an owner, the device keeps the GL context open even when the swap chain and the
    // immediate context are released first.
    explicit GlDevice(Core core) : Object(std::move(core)) { core_->AddOwner(); }
    ~GlDevice() override { core_->DropOwner(); }

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer) override {
        HRESULT fault;
        // The bind flags serve as the fault's kind, so a filter can aim at constant buffers, for
        // example, and let vertex buffers through.
        if (TakeGraphicsFault(GraphicsCall::CreateBuffer, &fault, desc ? desc->BindFlags : 0)) return fault;
        // Arguments are checked before GL is touched, so a bad call gets the same answer whether
        // or not the GL context still exists.
        if (!desc || !buffer || desc->ByteWidth == 0) return E_INVALIDARG;
        if (desc->Usage == D3D11_USAGE_DYNAMIC && !(desc->CPUAccessFlags & D3D11_CPU_ACCESS_WRITE))
            return E_INVALIDARG;
        // Immutable contents cannot be written later, so they have to come with the creation.
        if (desc->Usage == D3D11_USAGE_IMMUTABLE && !(initialData && initialData->pSysMem))
            return E_INVALIDARG;
        // Shaders read constants in 16-byte registers: a width of 80 passes, 84 does not.
        if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) && desc->ByteWidth % 16 != 0) return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        auto* object = new GlBuffer(core_, *desc);
        bool ring = false;
        // Map accepts dynamic buffers alone, so the others have no use for a ring. A ring is
        // already mapped at this point, so initial contents are simply copied in through the map.
        if (desc->Usage == D3D11_USAGE_DYNAMIC && core_->persistentMapping) {
            ring = object->MakeRing();
            if (ring && initialData && initialData->pSysMem)
                std::memcpy(object->contents(), initialData->pSysMem, desc->ByteWidth);
        }
        if (!ring) {
            glBindBuffer(GL_COPY_WRITE_BUFFER, object->name());
            glBufferData(GL_COPY_WRITE_BUFFER, desc->ByteWidth, initialData ? initialData->pSysMem : nullptr,
                         desc->Usage == D3D11_USAGE_DYNAMIC ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        }
        // The object still has its single reference; releasing it deletes the GL buffer as well,
        // and `*buffer` is left untouched.
        if (CheckGlOutOfMemory()) {
            object->Release();
            return E_OUTOFMEMORY;
        }
        *buffer = object;
        return S_OK;
    }

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateTexture2D, &fault)) return fault;
        // What is accepted is a single plain image: no array, no mip chain, no multisampling.
        if (!desc || !texture || desc->Width == 0 || desc->Height == 0 || desc->ArraySize != 1 ||
            desc->MipLevels > 1 || desc->SampleDesc.Count != 1)
            return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        // An oversized glTexImage2D raises an error that the out-of-memory check below does not
        // report, so the limit is tested up front.
        if (desc->Width > static_cast<UINT>(maxSize) || desc->Height > static_cast<UINT>(maxSize))
            return E_INVALIDARG;
        GLenum internalFormat, format, type;
        if (desc->Format == DXGI_FORMAT_R8G8B8A8_UNORM) {
            internalFormat = GL_RGBA8;
            format = GL_RGBA;
            type = GL_UNSIGNED_BYTE;
        } else if (desc->Format == DXGI_FORMAT_D32_FLOAT) {
            // Initial contents are accepted for colour textures, not for depth.
            if (initialData) return E_INVALIDARG;
            internalFormat = GL_DEPTH_COMPONENT32F;
            format = GL_DEPTH_COMPONENT;
            type = GL_FLOAT;
        } else {
            return E_INVALIDARG;
        }
        auto* object = new GlTexture(core_, *desc);
        glBindTexture(GL_TEXTURE_2D, object->name());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL counts the row length in pixels, Direct3D's pitch is in bytes: at 4 bytes a pixel, a
        // pitch of 1024 becomes 256. A pitch of 0 gives 0, which GL takes as tightly packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, initialData && initialData->SysMemPitch
                                                ? static_cast<GLint>(initialData->SysMemPitch / 4)
                                                : 0);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(desc->Width),
                     static_cast<GLsizei>(desc->Height), 0, format, type,
                     initialData ? initialData->pSysMem : nullptr);
        // Pixel store settings belong to the GL context, not the texture, and would skew the rows
        // of the next upload.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (CheckGlOutOfMemory()) {
            object->Release();
            return E_OUTOFMEMORY;
        }
        *texture = object;
        return S_OK;
    }

    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                    ID3D11DepthStencilState** state) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateDepthStencilState, &fault)) return fault;
        // Values are checked here because GlContext translates them later without a check. Nothing
        // is sent to GL until the state is bound, so this works without a current context; the
        // other two state objects are made the same way.
        if (!desc || !state || desc->DepthFunc < D3D11_COMPARISON_NEVER ||
            desc->DepthFunc > D3D11_COMPARISON_ALWAYS || desc->DepthWriteMask > D3D11_DEPTH_WRITE_MASK_ALL)
            return E_INVALIDARG;
        if (desc->StencilEnable) return E_NOTIMPL; // no stencil buffer is offered
        *state = new GlDepthStencilState(core_, *desc);
        return S_OK;
    }

    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateDepthStencilView, &fault)) return fault;
        // The cast gives null for a null resource as well as for a buffer, so the test below
        // covers both.
        auto* texture = dynamic_cast<GlTexture*>(resource);
        if (!texture || !view || texture->desc().Format != DXGI_FORMAT_D32_FLOAT ||
            !(texture->desc().BindFlags & D3D11_BIND_DEPTH_STENCIL))
            return E_INVALIDARG;
        // A null description means the texture's own format and its one level; if one is given, it
        // has to say exactly that.
        if (desc && (desc->Format != DXGI_FORMAT_D32_FLOAT ||
                     desc->ViewDimension != D3D11_DSV_DIMENSION_TEXTURE2D || desc->Texture2D.MipSlice != 0))
            return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        auto* object = new GlDepthStencilView(core_, texture, GL_DEPTH_ATTACHMENT);
        if (!object->complete()) {
            object->Release();
            return E_INVALIDARG;
        }
        *view = object;
        return S_OK;
    }

    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const void* desc,
                                   ID3D11RenderTargetView** view) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateRenderTargetView, &fault)) return fault;
        auto* texture = dynamic_cast<GlTexture*>(resource);
        // A view description is refused, as the view uses the texture's format unchanged.
        if (!texture || !view || desc || texture->desc().Format != DXGI_FORMAT_R8G8B8A8_UNORM ||
            !(texture->desc().BindFlags & D3D11_BIND_RENDER_TARGET))
            return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        auto* object = new GlRenderTargetView(core_, texture, GL_COLOR_ATTACHMENT0);
        if (!object->complete()) {
            object->Release();
            return E_INVALIDARG;
        }
        *view = object;
        return S_OK;
    }

    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateRasterizerState, &fault)) return fault;
        if (!desc || !state ||
            (desc->FillMode != D3D11_FILL_SOLID && desc->FillMode != D3D11_FILL_WIREFRAME) ||
            desc->CullMode < D3D11_CULL_NONE || desc->CullMode > D3D11_CULL_BACK)
            return E_INVALIDARG;
        *state = new GlRasterizerState(core_, *desc);
        return S_OK;
    }

    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateBlendState, &fault)) return fault;
        if (!desc || !state) return E_INVALIDARG;
        const auto& rt = desc->RenderTarget[0];
        // Factors and operations matter just when blending is on, so a disabled target may leave
        // them zero. Here and in ApplyBlendState, target 0 is the one that is read.
        if (rt.BlendEnable &&
            (!ValidBlend(rt.SrcBlend) || !ValidBlend(rt.DestBlend) || !ValidBlend(rt.SrcBlendAlpha) ||
             !ValidBlend(rt.DestBlendAlpha) || !ValidBlendOp(rt.BlendOp) || !ValidBlendOp(rt.BlendOpAlpha)))
            return E_INVALIDARG;
        *state = new GlBlendState(core_, *desc);
        return S_OK;
    }

    HRESULT CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                               ID3D11VertexShader** shader) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateVertexShader, &fault)) return fault;
        if (!shader || linkage) return E_INVALIDARG;
        return CreateShader<GlVertexShader>(bytecode, length, kVertexStage, GL_VERTEX_SHADER, shader);
    }

    HRESULT CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                              ID3D11PixelShader** shader) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreatePixelShader, &fault)) return fault;
        if (!shader || linkage) return E_INVALIDARG;
        return CreateShader<GlPixelShader>(bytecode, length, kPixelStage, GL_FRAGMENT_SHADER, shader);
    }

    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                              SIZE_T length, ID3D11InputLayout** layout) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateInputLayout, &fault)) return fault;
        if (!elements || count == 0 || !layout) return E_INVALIDARG;
        // The vertex shader is translated again here for its list of inputs; the rest of the
        // result is dropped.
        ShaderTranslation reflection;
        if (HRESULT hr = TranslateShader(bytecode, length, kVertexStage, false, &reflection); FAILED(hr))
            return E_INVALIDARG;
        struct Element {
            std::string semantic;
            GLint components;
            GLenum type;
            UINT offset;
        };
        std::vector<Element> described;
        UINT next = 0;
        for (UINT i = 0; i < count; ++i) {
            const auto& e = elements[i];
            GLint components;
            GLenum type;
            UINT size;
            // The context binds one vertex stream, in slot 0, so elements from other slots and
            // per-instance data are refused.
            if (!e.SemanticName || e.InputSlot != 0 || e.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA ||
                !VertexFormat(e.Format, &components, &type, &size))
                return E_INVALIDARG;
            // An appended element follows directly after the previous one: a three-float element
            // at 0 puts the next at 12, and if that has four floats, the one after it at 28. An
            // explicit offset also moves the point from which later elements are appended.
            const UINT offset =
                e.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? next : e.AlignedByteOffset;
            next = offset + size;
            std::string semantic = NormalizeSemantic(e.SemanticName);
            // The index takes the place of the last character, so this counts on the normalised
            // name ending in a one-digit index: TEXCOORD0 with index 2 becomes TEXCOORD2. For
            // index 0 the name stays as it is.
            if (e.SemanticIndex != 0)
                semantic = semantic.substr(0, semantic.size() - 1) + std::to_string(e.SemanticIndex);
            described.push_back({semantic, components, type, offset});
        }
        // Every input the vertex shader reads must be described.
        std::vector<Attribute> attributes;
        for (const ShaderInput& input : reflection.inputs) {
            const Element* match = nullptr;
            // The search does not stop at the first hit, so of two elements with the same semantic
            // the later one wins. Elements the shader does not read are accepted and produce no
            // attribute.
            for (const Element& e : described)
                if (e.semantic == input.semantic) match = &e;
            if (!match) return E_INVALIDARG;
            attributes.push_back({input.location, match->components, match->type, match->offset});
        }
        *layout = new GlInputLayout(core_, std::move(attributes));
        return S_OK;
    }

  private:
    template <class Shader, class Interface>
    HRESULT CreateShader(const void* bytecode, SIZE_T length, ShaderStage stage, GLenum type,
                         Interface** out) {
        ShaderTranslation translation;
        // The translator is told when glClipControl is missing, because GL then clips depth to
        // -1..1 instead of Direct3D's 0..1. Its error code goes back to the caller unchanged.
        if (HRESULT hr = TranslateShader(bytecode, length, stage, !core_->clipControl, &translation);
            FAILED(hr))
            return hr;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        const GLuint shader = CompileGlShader(type, translation.glsl);
        // The compiler's log has been printed by now; the caller gets a plain E_FAIL and `*out`
        // stays untouched.
        if (!shader) return E_FAIL;
        *out = new Shader(core_, shader, std::move(translation));
        return S_OK;
    }
};

// ---- Immediate context ------------------------------------------------------------------------
constexpr UINT kConstantSlots = 14;

// Keeps Direct3D's bindings as counted references and turns them into GL state at two moments.
// Framebuffer, viewport, depth, blend and rasterizer state go to GL in the Set call; program,
// vertex input and constant buffers wait for Prepare() before a draw. Dirty flags and the
// remembered names, storage ids and offsets let unchanged bindings pass without a GL call.
class GlContext final : public Object<ID3D11DeviceContext> {
  public:
    explicit GlContext(Core core) : Object(std::move(core)) {
        core_->AddOwner();
        ApplyFixedState();
    }
    ~GlContext() override {
        // Bindings are released while this object still counts as an owner, so that an object
        // losing its last reference here can delete its GL name; DropOwner comes at the end for
        // that reason. The casts give the template a typed null to deduce from.
        SetReference(renderTarget_, static_cast<GlRenderTargetView*>(nullptr));
        SetReference(depthView_, static_cast<GlDepthStencilView*>(nullptr));
        SetReference(depthState_, static_cast<GlDepthStencilState*>(nullptr));
        SetReference(blendState_, static_cast<GlBlendState*>(nullptr));
        SetReference(rasterizerState_, static_cast<GlRasterizerState*>(nullptr));
        SetReference(vertexBuffer_, static_cast<GlBuffer*>(nullptr));
        SetReference(indexBuffer_, static_cast<GlBuffer*>(nullptr));
        SetReference(layout_, static_cast<GlInputLayout*>(nullptr));
        SetReference(vertexShader_, static_cast<GlVertexShader*>(nullptr));
        SetReference(pixelShader_, static_cast<GlPixelShader*>(nullptr));
        for (auto*& slot : constants_)
            SetReference(slot, static_cast<GlBuffer*>(nullptr));
        if (core_->Use()) {
            for (auto& [key, program] : programs_)
                glDeleteProgram(program);
            for (auto& [key, framebuffer] : framebuffers_)
                glDeleteFramebuffers(1, &framebuffer);
        }
        core_->DropOwner();
    }

    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                            ID3D11DepthStencilView* depthView) override {
        // One colour target is supported: views past the first are ignored. The reference is taken
        // even when the GL context is gone, so the counts stay right.
        SetReference(renderTarget_,
                     count > 0 && views ? static_cast<GlRenderTargetView*>(views[0]) : nullptr);
        SetReference(depthView_, static_cast<GlDepthStencilView*>(depthView));
        if (!core_->Use()) return;
        // Framebuffers are cached per pair of views. The key uses serials, so a new view at the
        // address of a freed one cannot pick up the old framebuffer; 0 stands for no view.
        const std::pair<std::uint64_t, std::uint64_t> key{renderTarget_ ? renderTarget_->serial() : 0,
                                                          depthView_ ? depthView_->serial() : 0};
        GLuint& framebuffer = framebuffers_[key];
        // The lookup above creates a missing entry as 0. With neither view bound it stays 0, the
        // name of GL's default framebuffer.
        if (framebuffer == 0 && (renderTarget_ || depthView_)) {
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
            if (renderTarget_)
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       renderTarget_->texture()->name(), 0);
            else
                glDrawBuffer(GL_NONE);
            if (depthView_)
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                       depthView_->texture()->name(), 0);
        }
        core_->drawFramebuffer = framebuffer;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // The GL viewport is measured from the bottom edge, so it depends on the height of the new
        // target even when the Direct3D viewport has not changed.
        ApplyViewport();
    }

    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT) override {
        SetReference(depthState_, static_cast<GlDepthStencilState*>(state));
        if (core_->Use()) ApplyDepthState();
    }

    // The blend factor and sample mask are not used. CreateBlendState accepts no enabled blend
    // that reads the constant factor.
    void OMSetBlendState(ID3D11BlendState* state, const FLOAT*, UINT) override {
        SetReference(blendState_, static_cast<GlBlendState*>(state));
        if (core_->Use()) ApplyBlendState();
    }

    void RSSetState(ID3D11RasterizerState* state) override {
        SetReference(rasterizerState_, static_cast<GlRasterizerState*>(state));
        if (core_->Use()) ApplyRasterizerState();
    }

    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) override {
        // A call without a viewport keeps the previous one. Of several, the first counts.
        if (count == 0 || !viewports) return;
        viewport_ = viewports[0];
        if (core_->Use()) ApplyViewport();
    }

    void IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets) override {
        if (startSlot != 0 || count == 0 || !buffers) return;
        SetReference(vertexBuffer_, static_cast<GlBuffer*>(buffers[0]));
        stride_ = strides ? strides[0] : 0;
        if (vertexBuffer_) vertexBuffer_->vertexStride = stride_;
        vertexOffset_ = offsets ? offsets[0] : 0;
        // Set even when the same buffer is bound again, as its stride or offset may differ.
        vertexInputDirty_ = true;
    }

    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override {
        SetReference(indexBuffer_, static_cast<GlBuffer*>(buffer));
        indexType_ = format == DXGI_FORMAT_R16_UINT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        indexOffset_ = offset;
    }

    void IASetInputLayout(ID3D11InputLayout* layout) override {
        SetReference(layout_, static_cast<GlInputLayout*>(layout));
        vertexInputDirty_ = true;
    }

    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override {
        switch (topology) {
        case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
            mode_ = GL_POINTS;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
            mode_ = GL_LINES;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
            mode_ = GL_LINE_STRIP;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
            mode_ = GL_TRIANGLES;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
            mode_ = GL_TRIANGLE_STRIP;
            break;
        default:
            // An unsupported topology makes Prepare() refuse draws, instead of letting them run
            // with the previous mode.
            mode_ = kNoMode;
            break;
        }
    }

    void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) override {
        SetReference(vertexShader_, static_cast<GlVertexShader*>(shader));
        // Linking waits for the next draw. Setting the two shaders one after the other then links
        // the final pair and not the mixed one in between.
        programDirty_ = true;
    }
    void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) override {
        SetReference(pixelShader_, static_cast<GlPixelShader*>(shader));
        programDirty_ = true;
    }
    // No object of these stages can exist: binding null is all there is to do.
    void GSSetShader(ID3D11GeometryShader*, ID3D11ClassInstance* const*, UINT) override {}
    void HSSetShader(ID3D11HullShader*, ID3D11ClassInstance* const*, UINT) override {}
    void DSSetShader(ID3D11DomainShader*, ID3D11ClassInstance* const*, UINT) override {}
    void CSSetShader(ID3D11ComputeShader*, ID3D11ClassInstance* const*, UINT) override {}

    void VSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) override {
        SetConstants(startSlot, count, buffers);
    }
    // One set of slots serves both stages, as GL binds uniform blocks per program.
    void PSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) override {
        SetConstants(startSlot, count, buffers);
    }

    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT,
                D3D11_MAPPED_SUBRESOURCE* mapped) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::Map, &fault)) return fault;
        // Every ID3D11Resource this context meets was made by its device.
        auto* buffer = static_cast<GlBuffer*>(resource);
        // Write-discard on a dynamic buffer is the one form supported, and a buffer has to be
        // unmapped before it is mapped again.
        if (!buffer || !mapped || subresource != 0 || type != D3D11_MAP_WRITE_DISCARD ||
            buffer->desc().Usage != D3D11_USAGE_DYNAMIC || buffer->mapped)
            return E_INVALIDARG;
        void* data = nullptr;
        if (buffer->ring()) {
            if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
            // The region may move here. Draws issued before keep reading their old bytes, while
            // Prepare() and DrawIndexed pick up the new offset for the draws that follow.
            data = buffer->Discard(buffer->vertexStride);
        } else {
            if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
            glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name());
            // Invalidating the whole buffer lets the driver hand out fresh memory while queued
            // draws keep the old contents.
            data = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, buffer->desc().ByteWidth,
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        }
        if (!data) return E_OUTOFMEMORY;
        buffer->mapped = true;
        mapped->pData = data;
        // A buffer is a single row, so both pitches are its full width.
        mapped->RowPitch = buffer->desc().ByteWidth;
        mapped->DepthPitch = buffer->desc().ByteWidth;
        return S_OK;
    }

    void Unmap(ID3D11Resource* resource, UINT) override {
        auto* buffer = static_cast<GlBuffer*>(resource);
        // Unmapping a buffer that is not mapped does nothing.
        if (!buffer || !buffer->mapped) return;
        buffer->mapped = false;
        if (buffer->ring() || !core_->Use()) return; // coherent: the writes are already visible
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name());
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }

    void Draw(UINT vertexCount, UINT startVertex) override {
        if (vertexCount == 0 || !Prepare()) return;
        // Read after Prepare(), which works out vertexBase_ for the region the vertex buffer is in
        // now.
        const GLint first = static_cast<GLint>(startVertex) + vertexBase_;
        // Counted from the start of the region: start vertex 4, 36 vertices and a stride of 32
        // with no bind offset mark 1280 bytes as read.
        if (vertexBuffer_) vertexBuffer_->Used(vertexOffset_ + (startVertex + vertexCount) * stride_);
        glDrawArrays(mode_, first, static_cast<GLsizei>(vertexCount));
    }

    void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) override {
        if (indexCount == 0 || !indexBuffer_ || !Prepare()) return;
        // The index binding belongs to the vertex array object, which Prepare() may have bound
        // again, so it comes after that call. Name and storage id are compared together, because
        // buffers without a ring share storage id 0.
        if (boundIndexStorage_ != indexBuffer_->storage() || boundIndexName_ != indexBuffer_->name()) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_->name());
            boundIndexStorage_ = indexBuffer_->storage();
            boundIndexName_ = indexBuffer_->name();
        }
        const UINT indexSize = indexType_ == GL_UNSIGNED_SHORT ? 2u : 4u;
        // In bytes from the start of the region: start index 6 with 16-bit indices gives 12, and
        // 36 indices then mark 84 bytes as read.
        const UINT firstByte = indexOffset_ + startIndex * indexSize;
        indexBuffer_->Used(firstByte + indexCount * indexSize);
        if (vertexBuffer_) {
            // The next discard of the vertex buffer starts past the last vertex these indices reach.
            UINT extent = vertexBuffer_->desc().ByteWidth;
            if (const std::uint8_t* indices = indexBuffer_->contents()) {
                UINT highest = 0;
                if (indexSize == 4) {
                    std::uint32_t index;
                    for (UINT i = 0; i < indexCount; ++i) {
                        std::memcpy(&index, indices + firstByte + i * 4, 4);
                        highest = std::max(highest, index);
                    }
                } else {
                    std::uint16_t index;
                    for (UINT i = 0; i < indexCount; ++i) {
                        std::memcpy(&index, indices + firstByte + i * 2, 2);
                        highest = std::max<UINT>(highest, index);
                    }
                }
                // Signed 64-bit, since baseVertex may be negative and the product may not fit 32
                // bits. Highest index 7, base vertex 4 and stride 28 give a `last` of 12 and, with
                // no bind offset, 336 bytes. The extent is capped at the buffer's width, and a
                // `last` of 0 or less marks nothing.
                const std::int64_t last = static_cast<std::int64_t>(highest) + baseVertex + 1;
                extent = last <= 0 ? 0 : static_cast<UINT>(std::min<std::int64_t>(
                                             vertexOffset_ + last * stride_, vertexBuffer_->desc().ByteWidth));
            }
            vertexBuffer_->Used(extent);
        }
        // With an index buffer bound, GL takes this pointer as a byte offset into it. The region's
        // place in the ring is added here, so a region that moved needs no new binding.
        const auto* pointer = reinterpret_cast<const void*>(std::uintptr_t{indexBuffer_->offset()} + firstByte);
        const GLint base = baseVertex + vertexBase_;
        if (base == 0)
            glDrawElements(mode_, static_cast<GLsizei>(indexCount), indexType_, pointer);
        else
            glDrawElementsBaseVertex(mode_, static_cast<GLsizei>(indexCount), indexType_, pointer, base);
    }

    void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override {
        auto* target = static_cast<GlRenderTargetView*>(view);
        if (!target || !color || !core_->Use()) return;
        // A clear ignores the write mask, as Direct3D's does.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The view's own framebuffer is used, so a target can be cleared without being bound for
        // drawing.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->framebuffer());
        glClearBufferfv(GL_COLOR, 0, color);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core_->drawFramebuffer);
        // Puts the write mask of the bound blend state back.
        ApplyBlendState();
    }

    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, BYTE) override {
        auto* target = static_cast<GlDepthStencilView*>(view);
        // No stencil buffer is offered, so without the depth flag there is nothing to clear.
        if (!target || !(flags & D3D11_CLEAR_DEPTH) || !core_->Use()) return;
        // glClearBufferfv obeys the depth mask: with a bound state that has depth writes off, the
        // clear would have no effect. ApplyDepthState puts the state's own mask back afterwards.
        glDepthMask(GL_TRUE);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->framebuffer());
        glClearBufferfv(GL_DEPTH, 0, &depth);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core_->drawFramebuffer);
        ApplyDepthState();
    }

    // After foreign GL calls (which leave the framebuffer and viewport alone): everything else is
    // bound again before the next draw.
    void Forget() {
        // Makes no GL call itself; the work is marked as due and done by the next Prepare().
        forgotten_ = true;
        programDirty_ = vertexInputDirty_ = true;
        boundIndexStorage_ = 0;
        // One bit per slot: 14 slots give 0x3FFF.
        constantsDirty_ = (1u << kConstantSlots) - 1;
    }

    // The GL viewport as last set: x, y from the bottom-left corner, width, height.
    const GLint* viewportRect() const { return glViewport_; }

  private:
    // Cannot be 0, because that is the value of GL_POINTS.
    static constexpr GLenum kNoMode = 0xFFFFFFFFu;

    void ApplyFixedState() {
        if (!core_->Use()) return;
        // A core profile needs a vertex array object bound for attributes and draws. This one
        // serves all input layouts, with Prepare() rewriting its attributes.
        glBindVertexArray(core_->vao);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        // Without this GL ignores the point size written by the vertex shader and uses the fixed
        // one.
        glEnable(GL_PROGRAM_POINT_SIZE);
        ApplyDepthState();
        ApplyBlendState();
        ApplyRasterizerState();
    }

    void SetConstants(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) {
        // Slots from 14 up are ignored without an error. A null array unbinds the whole range.
        for (UINT i = 0; i < count && startSlot + i < kConstantSlots; ++i) {
            SetReference(constants_[startSlot + i], buffers ? static_cast<GlBuffer*>(buffers[i]) : nullptr);
            constantsDirty_ |= 1u << (startSlot + i);
        }
    }

    void ApplyViewport() {
        GLint height = 0;
        if (renderTarget_)
            height = static_cast<GLint>(renderTarget_->texture()->desc().Height);
        else if (depthView_)
            height = static_cast<GLint>(depthView_->texture()->desc().Height);
        // Direct3D counts rows from the top, GL from the bottom.
        const auto top = static_cast<GLint>(viewport_.TopLeftY);
        const auto h = static_cast<GLint>(viewport_.Height);
        glViewport_[0] = static_cast<GLint>(viewport_.TopLeftX);
        // In a target 720 rows high, a viewport with top 100 and height 200 starts 720 - 100 - 200
        // = 420 rows from the bottom. With no target bound the height counts as 0.
        glViewport_[1] = height - top - h;
        glViewport_[2] = static_cast<GLint>(viewport_.Width);
        glViewport_[3] = h;
        glViewport(glViewport_[0], glViewport_[1], glViewport_[2], glViewport_[3]);
        glDepthRange(viewport_.MinDepth, viewport_.MaxDepth);
    }

    void ApplyDepthState() {
        // Direct3D's default: depth test on, LESS, writes on.
        D3D11_DEPTH_STENCIL_DESC d{TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS};
        if (depthState_) d = depthState_->desc;
        if (d.DepthEnable)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        // GL writes no depth while the depth test is off, so the mask takes effect just together
        // with DepthEnable.
        glDepthMask(d.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE);
        glDepthFunc(CompareFunction(d.DepthFunc));
    }

    void ApplyBlendState() {
        // Used when no state is bound: blending off and all four channels written.
        D3D11_RENDER_TARGET_BLEND_DESC b{
            FALSE,           D3D11_BLEND_ONE,  D3D11_BLEND_ZERO,   D3D11_BLEND_OP_ADD,
            D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
        if (blendState_) b = blendState_->desc.RenderTarget[0];
        if (b.BlendEnable) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(BlendFactor(b.SrcBlend), BlendFactor(b.DestBlend),
                                BlendFactor(b.SrcBlendAlpha), BlendFactor(b.DestBlendAlpha));
            glBlendEquationSeparate(BlendEquation(b.BlendOp), BlendEquation(b.BlendOpAlpha));
        } else {
            glDisable(GL_BLEND);
        }
        // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha. A mask of 7 leaves the target's
        // alpha alone and makes colorMaskAll false, which tells Present to open the mask for its
        // blit.
        const BYTE m = b.RenderTargetWriteMask;
        core_->colorMaskAll = (m & 0x0F) == 0x0F;
        // Blend state and colour mask match the bound state again, which settles a request left by
        // Present.
        core_->blendDirty = false;
        glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE,
                    m & 8 ? GL_TRUE : GL_FALSE);
    }

    void ApplyRasterizerState() {
        // Used when no state is bound: solid fill, back faces culled, clockwise front faces, depth
        // clipping on.
        D3D11_RASTERIZER_DESC r{D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE};
        if (rasterizerState_) r = rasterizerState_->desc;
        if (r.CullMode == D3D11_CULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(r.CullMode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK);
        }
        // Clockwise is the front side in Direct3D's default and counter-clockwise in GL's, so the
        // winding is set explicitly.
        glFrontFace(r.FrontCounterClockwise ? GL_CCW : GL_CW);
        glPolygonMode(GL_FRONT_AND_BACK, r.FillMode == D3D11_FILL_WIREFRAME ? GL_LINE : GL_FILL);
        // The sense is reversed: GL's depth clamp switches clipping at the near and far planes
        // off.
        if (r.DepthClipEnable)
            glDisable(GL_DEPTH_CLAMP);
        else
            glEnable(GL_DEPTH_CLAMP);
        if (r.DepthBias != 0 || r.SlopeScaledDepthBias != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(r.SlopeScaledDepthBias, static_cast<GLfloat>(r.DepthBias));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }

    GLuint LinkProgram() {
        // Keyed by serials like the framebuffers, so a shader created at a freed shader's address
        // does not get the old program.
        const std::pair<std::uint64_t, std::uint64_t> key{vertexShader_->serial(), pixelShader_->serial()};
        if (auto found = programs_.find(key); found != programs_.end()) return found->second;
        GLuint program = glCreateProgram();
        glAttachShader(program, vertexShader_->shader);
        glAttachShader(program, pixelShader_->shader);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "GL program link failed: %s\n", log);
            glDeleteProgram(program);
            program = 0;
        } else {
            // Block bindings are part of the program's state, so setting them once after the link
            // is enough for later uses.
            for (const auto* blocks :
                 {&vertexShader_->translation.blocks, &pixelShader_->translation.blocks}) {
                for (const ShaderBlock& block : *blocks) {
                    const GLuint index = glGetUniformBlockIndex(program, block.name.c_str());
                    // The linker may drop a block the shaders do not use. It then has no index and
                    // needs no binding.
                    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, block.binding);
                }
            }
        }
        programs_[key] = program; // a failed link is not retried every draw
        return program;
    }

    // Binds what changed since the last draw; false when nothing can be drawn.
    bool Prepare() {
        // A draw needs a topology, both shaders and an input layout. A vertex buffer is not
        // required here, as a shader can work without attributes.
        if (mode_ == kNoMode || !vertexShader_ || !pixelShader_ || !layout_ || !core_->Use()) return false;
        if (forgotten_) {
            // Comes first because it binds the vertex array object to which the attribute calls
            // below apply.
            ApplyFixedState();
            forgotten_ = false;
        } else if (core_->blendDirty) {
            // Present opened the colour mask for its blit, so the bound state's mask has to return
            // before drawing.
            ApplyBlendState();
        }
        if (programDirty_) {
            program_ = LinkProgram();
            glUseProgram(program_);
            programDirty_ = false;
        }
        // A pair that failed to link has program 0, and draws with it are skipped until a shader
        // is set again.
        if (!program_) return false;
        // Vertices are reached through the base vertex while the contents stay a whole number of
        // vertices past where the attributes point; otherwise the attributes are pointed again.
        vertexBase_ = 0;
        if (vertexBuffer_) {
            // First byte of the current vertices within the GL buffer: the region's offset plus
            // the offset given at binding.
            const std::uint64_t start = std::uint64_t{vertexBuffer_->offset()} + vertexOffset_;
            const bool reachable = !vertexInputDirty_ && attributeStorage_ == vertexBuffer_->storage() &&
                                   attributeName_ == vertexBuffer_->name() && start >= attributeBase_ &&
                                   stride_ > 0 && (start - attributeBase_) % stride_ == 0 &&
                                   (start - attributeBase_) / stride_ < (1u << 30);
            if (reachable) {
                // With the attributes pointing at byte 0, a stride of 28 and the region now at
                // 224, the base vertex is 8 and no attribute call is made.
                vertexBase_ = static_cast<GLint>((start - attributeBase_) / stride_);
            } else {
                // Reached after the ring wrapped to before attributeBase_, when the buffer or its
                // storage changed, or when the distance is not a whole number of vertices.
                vertexInputDirty_ = true;
                attributeBase_ = start;
                attributeStorage_ = vertexBuffer_->storage();
                attributeName_ = vertexBuffer_->name();
            }
        }
        if (vertexInputDirty_) {
            // Without a vertex buffer this stays 0, so the loop further down switches off every
            // array that was on.
            GLuint enabled = 0;
            if (vertexBuffer_) {
                glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_->name());
                for (const Attribute& a : layout_->attributes) {
                    // The mask has 32 bits, and shifting by 32 or more is undefined in C++.
                    if (a.location >= 32) continue;
                    glEnableVertexAttribArray(a.location);
                    glVertexAttribPointer(a.location, a.components, a.type, GL_FALSE, static_cast<GLsizei>(stride_),
                                          reinterpret_cast<const void*>(attributeBase_ + a.offset));
                    enabled |= 1u << a.location;
                }
            }
            // Arrays the previous layout used and this one does not are switched off, so a draw
            // does not fetch through an old pointer. If locations 0 to 2 were on and now 0 and 1
            // are, location 2 is disabled.
            for (GLuint location = 0; location < 32; ++location)
                if ((enabledAttributes_ & ~enabled) & (1u << location)) glDisableVertexAttribArray(location);
            enabledAttributes_ = enabled;
            vertexInputDirty_ = false;
        }
        for (UINT slot = 0; slot < kConstantSlots; ++slot) {
            GlBuffer* buffer = constants_[slot];
            if (!buffer) {
                // An empty slot is unbound once, after it was set to null or the GL state was
                // forgotten, and then skipped.
                if (constantsDirty_ & (1u << slot)) glBindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
                constantsDirty_ &= ~(1u << slot);
                continue;
            }
            // A shader may read the whole block, so the full width counts as used. This runs at
            // each draw, before the early continue below: without it, a buffer mapped again would
            // be overwritten in place under draws still queued.
            buffer->Used(buffer->desc().ByteWidth);
            BoundRange& bound = boundConstants_[slot];
            // A slot that was not set again still needs a new binding when its buffer was mapped
            // in between: the offset has moved or, after growth, the storage id has changed.
            if (!(constantsDirty_ & (1u << slot)) && bound.storage == buffer->storage() &&
                bound.name == buffer->name() && bound.offset == buffer->offset())
                continue;
            // A ring holds many regions, so the binding names one of them by offset and size; a
            // plain buffer is bound whole.
            if (buffer->ring())
                glBindBufferRange(GL_UNIFORM_BUFFER, slot, buffer->name(), buffer->offset(),
                                  buffer->desc().ByteWidth);
            else
                glBindBufferBase(GL_UNIFORM_BUFFER, slot, buffer->name());
            bound = {buffer->storage(), buffer->name(), buffer->offset()};
            constantsDirty_ &= ~(1u << slot);
        }
        return true;
    }

    // What GL has bound at one uniform slot, for comparison with the buffer's present place.
    struct BoundRange {
        std::uint64_t storage = 0;
        GLuint name = 0;
        UINT offset = 0;
    };

    GlRenderTargetView* renderTarget_ = nullptr;
    GlDepthStencilView* depthView_ = nullptr;
    GlDepthStencilState* depthState_ = nullptr;
    GlBlendState* blendState_ = nullptr;
    GlRasterizerState* rasterizerState_ = nullptr;
    D3D11_VIEWPORT viewport_{};
    GlBuffer* vertexBuffer_ = nullptr;
    UINT stride_ = 0;
    UINT vertexOffset_ = 0;
    GlBuffer* indexBuffer_ = nullptr;
    GLenum indexType_ = GL_UNSIGNED_INT;
    UINT indexOffset_ = 0;
    GlInputLayout* layout_ = nullptr;
    GlVertexShader* vertexShader_ = nullptr;
    GlPixelShader* pixelShader_ = nullptr;
    GlBuffer* constants_[kConstantSlots] = {};
    GLenum mode_ = kNoMode;
    GLuint program_ = 0;
    GLuint enabledAttributes_ = 0;
    bool programDirty_ = true;
    bool vertexInputDirty_ = true;
    bool forgotten_ = false;
    std::uint64_t attributeBase_ = 0; // byte offset the attributes point at
    std::uint64_t attributeStorage_ = 0;
    GLuint attributeName_ = 0;
    GLint vertexBase_ = 0; // added to every draw's first or base vertex
    std::uint64_t boundIndexStorage_ = 0;
    GLuint boundIndexName_ = 0;
    BoundRange boundConstants_[kConstantSlots] = {};
    GLint glViewport_[4] = {};
    std::uint32_t constantsDirty_ = 0;
    // One program per pair of vertex and pixel shader serials, 0 for a pair that failed to link.
    // Entries stay until this context object is destroyed.
    std::map<std::pair<std::uint64_t, std::uint64_t>, GLuint> programs_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, GLuint> framebuffers_;
};

// ---- Swap chain -------------------------------------------------------------------------------
class GlSwapChain final : public Object<IDXGISwapChain> {
  public:
    // Takes over the creator's reference to backBuffer instead of adding one; the destructor
    // releases it. The framebuffer made here is for reading: it is the source of the blit in
    // Present and of both pixel reads.
    GlSwapChain(Core core, const DXGI_SWAP_CHAIN_DESC& desc, HWND window, GlTexture* backBuffer)
        : Object(std::move(core)), desc_(desc), window_(window), backBuffer_(backBuffer) {
        core_->AddOwner();
        glGenFramebuffers(1, &readFramebuffer_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->name(),
                               0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    ~GlSwapChain() override {
        if (core_->Use()) glDeleteFramebuffers(1, &readFramebuffer_);
        // Released before ownership is dropped, so the texture can still be deleted in GL if this
        // was its last reference.
        backBuffer_->Release();
        core_->DropOwner();
    }

    HRESULT GetBuffer(UINT index, ID3D11Texture2D** buffer) override {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::GetBuffer, &fault)) return fault;
        if (index != 0 || !buffer) return DXGI_ERROR_INVALID_CALL;
        // The caller receives a reference of its own and has to release it, as with a created
        // texture.
        backBuffer_->AddRef();
        *buffer = backBuffer_;
        return S_OK;
    }

    HRESULT Present(UINT syncInterval, UINT) override {
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        // swapInterval_ starts at -1, so the first Present sets the interval and later ones do so
        // just when it changes.
        if (static_cast<int>(syncInterval) != swapInterval_) {
            swapInterval_ = static_cast<int>(syncInterval);
            SDL_GL_SetSwapInterval(syncInterval > 0 ? 1 : 0); // refused under some servers: fine
        }
        int width = 0, height = 0;
        // Measured in pixels and asked again at each present, as the window's size is independent
        // of the back buffer's.
        SDL_GL_GetDrawableSize(core_->window, &width, &height);
        const auto w = static_cast<GLint>(desc_.BufferDesc.Width),
                   h = static_cast<GLint>(desc_.BufferDesc.Height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The blit obeys the colour write mask; the context knows whether its own mask needs lifting.
        if (!core_->colorMaskAll) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            core_->blendDirty = true;
        }
        // Both images have their first row at the bottom, so no flip is needed. Equal sizes are
        // copied pixel for pixel; 1280x720 into 1920x1080 is stretched with linear filtering.
        glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          w == width && h == height ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(core_->window);
        // The context draws on without binding its framebuffer again, so it has to be put back
        // here.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core_->drawFramebuffer);
        // Ring buffers measure the length of their laps with this counter.
        ++core_->frame;
        return S_OK;
    }

    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput*) override {
        // Alive() is enough: no GL call follows, so the context need not be made current.
        if (!core_->Alive()) return DXGI_ERROR_INVALID_CALL;
        if (static_cast<bool>(fullscreen) == fullscreen_) return S_OK;
        // On refusal fullscreen_ keeps its value, so a later call with the same argument tries
        // again.
        if (!SetWindowFullscreen(window_, fullscreen != FALSE)) return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
        fullscreen_ = fullscreen != FALSE;
        return S_OK;
    }

    bool Read(std::vector<std::uint8_t>* rgba, UINT* width, UINT* height) {
        if (!core_->Use()) return false;
        const UINT w = desc_.BufferDesc.Width, h = desc_.BufferDesc.Height;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
        // Reads the back buffer texture, not the window, so the pixels are still there after a
        // present and do not depend on the window's size. The read binding is not restored,
        // because its users here bind it themselves.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
                     rows.data());
        rgba->resize(rows.size());
        const std::size_t pitch = static_cast<std::size_t>(w) * 4;
        // Turns GL's bottom-first rows into top-first ones: with 720 rows, row 0 of the result
        // comes from row 719.
        for (UINT y = 0; y < h; ++y)
            std::memcpy(rgba->data() + y * pitch, rows.data() + (h - 1 - y) * pitch, pitch);
        *width = w;
        *height = h;
        return true;
    }

    // The rows as GL keeps them (bottom first), straight into the caller's memory: no second copy.
    bool ReadBottomUp(std::vector<std::uint8_t>* rgba, UINT* width, UINT* height) {
        if (!core_->Use()) return false;
        const UINT w = desc_.BufferDesc.Width, h = desc_.BufferDesc.Height;
        // Resizing keeps the vector's memory when it is already large enough, so a caller passing
        // the same vector again avoids a new allocation.
        rgba->resize(static_cast<std::size_t>(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba->data());
        *width = w;
        *height = h;
        return true;
    }

    bool fullscreen_ = false;

  private:
    DXGI_SWAP_CHAIN_DESC desc_;
    HWND window_;
    GlTexture* backBuffer_;
    GLuint readFramebuffer_ = 0;
    int swapInterval_ = -1;
};

} // namespace

// ---- Entry points -----------------------------------------------------------------------------
HRESULT D3D11CreateDeviceAndSwapChain(IDXGIAdapter* adapter, UINT driverType, void* software, UINT,
                                      const UINT* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                      const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain,
                                      ID3D11Device** device, UINT* featureLevel,
                                      ID3D11DeviceContext** context) {
    HRESULT fault;
    if (TakeGraphicsFault(GraphicsCall::D3D11CreateDeviceAndSwapChain, &fault)) return fault;
    if (adapter || software || driverType != D3D_DRIVER_TYPE_HARDWARE || sdkVersion != D3D11_SDK_VERSION ||
        !desc || !swapChain || !device || !context || desc->SampleDesc.Count != 1)
        return E_INVALIDARG;
    // No list means no demand. A given list has to contain 11_0, the one level offered, at
    // whatever position.
    if (featureLevels) {
        bool offered = false;
        for (UINT i = 0; i < featureLevelCount; ++i)
            offered |= featureLevels[i] == D3D_FEATURE_LEVEL_11_0;
        if (!offered) return E_INVALIDARG;
    }
    if (desc->BufferDesc.Format != DXGI_FORMAT_R8G8B8A8_UNORM) return E_INVALIDARG;
    SDL_Window* window = SdlWindowOf(desc->OutputWindow);
    if (!window) return DXGI_ERROR_INVALID_CALL;

    // SDL reads these attributes while creating the context, so they have to be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        std::fprintf(stderr, "OpenGL 3.3 core context: %s\n", SDL_GetError());
        return DXGI_ERROR_UNSUPPORTED;
    }
    SDL_GL_MakeCurrent(window, gl);
    // The version is ten times the major plus the minor number, so 33 is 3.3. The query works on
    // the current context, which is why it was made current just before.
    if (epoxy_gl_version() < 33) {
        // No owner exists yet, so the context is deleted by hand. Once the GlDevice is there,
        // releasing the owners does it.
        SDL_GL_DeleteContext(gl);
        return DXGI_ERROR_UNSUPPORTED;
    }

    auto core = std::make_shared<DeviceCore>();
    core->window = window;
    core->gl = gl;
    core->clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    // Keeps GL's lower-left origin and changes just the clip depth to Direct3D's 0..1.
    if (core->clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glGenVertexArrays(1, &core->vao);
    // Persistent maps need buffer storage, core since GL 4.4. Setting the environment variable,
    // even to an empty value, turns the rings off, and dynamic buffers then use ordinary maps.
    core->persistentMapping = (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage")) &&
                              !std::getenv("KORVEL_GL_PLAIN_MAPS");
    // Replaces the default of 256 before the first buffer can be made, since a ring takes its
    // alignment from this value.
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &core->uniformAlignment);

    // The DXGI rule: a size of 0 takes the window's.
    DXGI_SWAP_CHAIN_DESC chainDesc = *desc;
    if (chainDesc.BufferDesc.Width == 0 || chainDesc.BufferDesc.Height == 0) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        // The two sizes are filled in independently: 0 by 720 takes the width from the window and
        // keeps the 720.
        if (chainDesc.BufferDesc.Width == 0) chainDesc.BufferDesc.Width = static_cast<UINT>(w);
        if (chainDesc.BufferDesc.Height == 0) chainDesc.BufferDesc.Height = static_cast<UINT>(h);
    }

    // The first owner of the core. On the failures below, releasing what has been created so far
    // also deletes the GL context.
    auto* glDevice = new GlDevice(core);
    const D3D11_TEXTURE2D_DESC backDesc{
        chainDesc.BufferDesc.Width, chainDesc.BufferDesc.Height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
        D3D11_USAGE_DEFAULT,        D3D11_BIND_RENDER_TARGET};
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (backDesc.Width > static_cast<UINT>(maxSize) || backDesc.Height > static_cast<UINT>(maxSize)) {
        glDevice->Release();
        return E_INVALIDARG;
    }
    auto* backBuffer = new GlTexture(core, backDesc);
    glBindTexture(GL_TEXTURE_2D, backBuffer->name());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(backDesc.Width),
                 static_cast<GLsizei>(backDesc.Height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minification filter expects mipmaps; limiting the texture to level 0 makes it
    // complete with its single image.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The chain takes over the back buffer's only reference, so the failure path below does not
    // release the texture itself.
    auto* chain = new GlSwapChain(core, chainDesc, desc->OutputWindow, backBuffer);
    auto* glContext = new GlContext(core);
    // One check covers the back buffer and everything the two constructors made. The outputs have
    // not been written yet, so the caller sees no half-built objects.
    if (CheckGlOutOfMemory()) {
        glContext->Release();
        chain->Release();
        glDevice->Release();
        return E_OUTOFMEMORY;
    }
    // A refused switch to fullscreen does not fail the creation; the chain then starts out
    // windowed.
    if (!desc->Windowed) chain->SetFullscreenState(TRUE, nullptr);

    *swapChain = chain;
    *device = glDevice;
    *context = glContext;
    if (featureLevel) *featureLevel = D3D_FEATURE_LEVEL_11_0;
    return S_OK;
}

// Gives tightly packed RGBA bytes, top row first. A null argument, a foreign swap chain or a lost
// GL context gives false.
bool ReadBackBuffer(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, UINT* width, UINT* height) {
    auto* chain = dynamic_cast<GlSwapChain*>(swapChain);
    return chain && rgba && width && height && chain->Read(rgba, width, height);
}

// As ReadBackBuffer, but with the bottom row first and without the intermediate copy, for callers
// that can take GL's row order.
bool CopyBackBufferBottomUp(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, UINT* width,
                            UINT* height) {
    auto* chain = dynamic_cast<GlSwapChain*>(swapChain);
    return chain && rgba && width && height && chain->ReadBottomUp(rgba, width, height);
}

// To be called after code outside this context has changed GL state, and before the next draw.
// Null or a foreign context is ignored.
void ForgetGlState(ID3D11DeviceContext* context) {
    if (auto* glContext = dynamic_cast<GlContext*>(context)) glContext->Forget();
}

// `viewport` needs room for four ints. The numbers are those last passed to glViewport, so they
// are zero until a viewport or render target has been set.
bool ContextViewport(ID3D11DeviceContext* context, int viewport[4]) {
    auto* glContext = dynamic_cast<GlContext*>(context);
    if (!glContext) return false;
    std::copy_n(glContext->viewportRect(), 4, viewport);
    return true;
}
