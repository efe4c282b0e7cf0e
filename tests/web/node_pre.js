// The unit tests under node: node 20 has no navigator or window, where SDL looks for game pads and
// listens for their connection. None are there.
if (typeof navigator === 'undefined') globalThis.navigator = { getGamepads: () => [] };
if (typeof window === 'undefined') globalThis.window = { addEventListener() {}, removeEventListener() {} };
