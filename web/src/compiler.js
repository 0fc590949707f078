// The compile request and its result as they cross into the compiler's
// module (web/glue.cpp): one block of bytes each, numbers as 32-bit
// little-endian words, texts and file contents as a length word and the
// bytes. Texts are UTF-8.

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: false });

// request: { directory, fileTime (seconds since 1970, 0 for now), args: [],
// files: [{ name, text | bytes }] } -> Uint8Array
export function encodeRequest(request) {
  const parts = [];
  let size = 0;
  const number = (n) => {
    const b = new Uint8Array(4);
    new DataView(b.buffer).setUint32(0, n >>> 0, true);
    parts.push(b);
    size += 4;
  };
  const bytes = (value) => {
    const b = typeof value === 'string' ? encoder.encode(value) : value;
    number(b.length);
    parts.push(b);
    size += b.length;
  };
  bytes(request.directory);
  number(request.fileTime || 0);
  number(request.args.length);
  for (const a of request.args) bytes(a);
  number(request.files.length);
  for (const f of request.files) {
    bytes(f.name);
    bytes(f.bytes !== undefined ? f.bytes : f.text);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

export function decodeResult(block) {
  const view = new DataView(block.buffer, block.byteOffset, block.byteLength);
  let at = 0;
  const number = () => {
    if (at + 4 > block.length) throw new Error('the compiler gave a short result');
    const n = view.getUint32(at, true);
    at += 4;
    return n;
  };
  const bytes = () => {
    const n = number();
    if (at + n > block.length) throw new Error('the compiler gave a short result');
    const b = block.slice(at, at + n);
    at += n;
    return b;
  };
  const text = () => decoder.decode(bytes());
  const result = { status: number(), console: text(), messages: [], outputs: [] };
  for (let i = number(); i > 0; --i) {
    const m = {
      kind: text(), number: number(), file: text(), line: number(), column: number(),
      text: text(), notes: [],
    };
    for (let j = number(); j > 0; --j)
      m.notes.push({ kind: text(), text: text(), file: text(), line: number(), column: number() });
    result.messages.push(m);
  }
  for (let i = number(); i > 0; --i) result.outputs.push({ name: text(), bytes: bytes() });
  result.listingOf = text();
  result.listing = text();
  result.listingOk = number() === 1;
  return result;
}

// Runs one compile in an instantiated module (createZk32's result).
export function compile(module, request) {
  const input = encodeRequest(request);
  const inPtr = module._zk_alloc(input.length);
  module.HEAPU8.set(input, inPtr);
  let outPtr = 0;
  try {
    outPtr = module._zk_compile(inPtr, input.length);
    if (!outPtr) throw new Error('the compiler ran out of memory');
    // The heap may have grown during the compile: take its view afresh.
    const heap = module.HEAPU8;
    const size = new DataView(heap.buffer, outPtr, 4).getUint32(0, true);
    return decodeResult(heap.slice(outPtr + 4, outPtr + 4 + size));
  } finally {
    module._zk_free(inPtr);
    if (outPtr) module._zk_free(outPtr);
  }
}
