#!/usr/bin/env bash
# Each graphics call that start-up makes fails once on request (KORVEL_GRAPHICS_FAULT): its own box
# comes first, then the stage's box; log.txt holds the two error lines; the program ends with exit
# code 1 (a failed start is no success) and without the end banner. Broken shader files fail the shader stage the same way.
source "$(dirname "$0")/helpers/lib.sh" "$@"

config=$(small_config)

hardware="Hardware enumeration failed! Program will now terminate."
direct3d="DirectX11 initialization failed! Program will now terminate."
shaders="Shaders initialization failed! Program will now terminate."
graphics="Graphics initialization failed! Program will now terminate."
code=0x8007000E

# fault | the call's box text (before "\nError code") | the stage's box text
cases=(
    "CreateDXGIFactory|Unable to create DirectX graphics interface factory.|$hardware"
    "EnumAdapters|Unable to enumerate graphic adapter.|$hardware"
    "EnumOutputs|Unable to enumerate output device.|$hardware"
    "GetDisplayModeListCount|Unable to enumerate output modes count.|$hardware"
    "GetDisplayModeListFill|Unable to fill output modes list.|$hardware"
    "AdapterGetDesc|Unable to get GPU description.|$hardware"
    "GlobalMemoryStatusEx|Unable to get memory info.|$hardware"
    "D3D11CreateDeviceAndSwapChain|Unable to create swapchain.|$direct3d"
    "CreateTexture2D|Unable to create depth stencil texture.|$direct3d"
    "CreateDepthStencilState|Unable to create depth stencil state.|$direct3d"
    "CreateDepthStencilState#1|Unable to create depth stencil state.|$direct3d"
    "CreateDepthStencilView|Unable to create depth stencil view.|$direct3d"
    "GetBuffer|Unable to create surface buffer.|$direct3d"
    "CreateRenderTargetView|Unable to create render target.|$direct3d"
    "CreateRasterizerState|Unable to create rasterizer state.|$direct3d"
    "CreateBlendState|Unable to create alpha blending state.|$direct3d"
    "D3DCompileFromFile|Unable to compile shader from file.|$shaders"
    "D3DCompileFromFile#1|Unable to compile shader from file.|$shaders"
    "CreateVertexShader|Unable to create shader.|$shaders"
    "CreatePixelShader#2|Unable to create shader.|$shaders"
    "CreateInputLayout#1|Unable to create input layout from shader.|$shaders"
    "CreateBuffer@0x1#2|Unable to create shader's vertex buffer.|$shaders"
    "CreateBuffer@0x4|Unable to create constant buffer.|$graphics"
    "CreateBuffer@0x2|Unable to create index buffer.|$graphics"
)

# check_failure CALL_TEXT STAGE_TEXT CODE: the boxes on stderr, the log's error lines, no banner.
check_failure() {
    local call_text=$1 stage_text=$2 code_hex=${3#0x}
    wait_exit 60
    [ "$EXIT_CODE" = 1 ] || fail "exit code $EXIT_CODE"
    mapfile -t boxes < <(grep '^message box \[Error\]: ' "$WORK/stderr.txt")
    [ "${#boxes[@]}" = 2 ] || { cat "$WORK/stderr.txt" >&2; fail "expected two boxes, got ${#boxes[@]}"; }
    case "${boxes[0]}" in
        "message box [Error]: $call_text\\nError code: "*" (0x$code_hex)") ;;
        *) fail "first box: ${boxes[0]}" ;;
    esac
    [ "${boxes[1]}" = "message box [Error]: $stage_text" ] || fail "second box: ${boxes[1]}"
    [ "$(grep -c "ERROR: 0x$code_hex\$" "$WORK/log.txt")" = 2 ] || fail "two error lines with 0x$code_hex"
    grep -q "END OF DEBUG CONSOLE" "$WORK/log.txt" && fail "the end banner was written"
    return 0
}

# The shaders and the config are all start-up needs up to the stages under test.
cp -r "$KORVEL_SRC/Shaders" "$WORK/"
printf '%s\n' "$config" > "$WORK/config.ini"
for entry in "${cases[@]}"; do
    IFS='|' read -r fault call_text stage_text <<<"$entry"
    rm -f "$WORK/log.txt"
    KORVEL_GRAPHICS_FAULT="$fault=$code" start_game 60
    check_failure "$call_text" "$stage_text" "$code" || fail "$fault"
    echo "ok: $fault"
done

# The stage's open line is completed by the first error line.
grep -q -E '^\[[0-9:]+\] Loading starting graphics\.\.\.ERROR: 0x8007000E$' "$WORK/log.txt" ||
    fail "the stage line is not completed by the error"

# A missing "test" program: compile failure after "main" loaded; "plain" is never tried.
rm "$WORK/Shaders/test.hlsl"
rm -f "$WORK/log.txt"
start_game 60
check_failure "Unable to compile shader from file." "$shaders" 0x80070002
echo "ok: missing test.hlsl"

# A syntax error: E_FAIL from the compiler.
cp "$KORVEL_SRC/Shaders/test.hlsl" "$WORK/Shaders/test.hlsl"
printf 'float4 PShader( : SV_TARGET { return 1; }\n' > "$WORK/Shaders/plain.hlsl"
start_game 60
check_failure "Unable to compile shader from file." "$shaders" 0x80004005
echo "ok: broken plain.hlsl"

# A vertex shader without "COLOR" compiles but fails at the input layout.
sed -e 's/float4 color : COLOR;/float4 color : TEXCOORD0;/' "$KORVEL_SRC/Shaders/plain.hlsl" > "$WORK/Shaders/plain.hlsl"
start_game 60
check_failure "Unable to create input layout from shader." "$shaders" 0x80070057
echo "ok: plain.hlsl without COLOR"
