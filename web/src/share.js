// A program in the page's address: the files and options as JSON,
// compressed (deflate) and written in base64url after "#1.", so that a link
// carries the whole program and no server is asked for anything.
//
// A link may come from anyone: reading one never trusts its size or shape.
// It is refused when its text or what it unpacks to is too large, and when
// it is anything but the files and options the page writes.

export const kPrefix = '1.';
// What a link may unpack to; the compressed text is bounded by what that
// size can take at worst, so a huge address is refused before it is read.
export const kMaxDecoded = 1 << 20;
const kMaxEncoded = Math.ceil(((kMaxDecoded * 1.01 + 64) * 4) / 3);
export const kMaxFiles = 16;

// File names: a plain name, as the compiler's working directory holds it.
export const kFileNamePattern = /^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$/;

export class LinkError extends Error {}

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new LinkError('the link is damaged (it holds characters no link of this page has)');
  let binary;
  try {
    binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  } catch {
    throw new LinkError('the link is damaged (it is cut short)');
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function pipe(bytes, stream, limit) {
  const writer = stream.writable.getWriter();
  // Errors surface through the reader; the writer's own are the same.
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  const reader = stream.readable.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel().catch(() => {});
      throw new LinkError(`the link's program is larger than ${limit >> 20} MB`);
    }
    chunks.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

// program: { files: [{ name, text }], options: { internal, defines, map,
// debug } } -> the text after '#'.
export async function encodeProgram(program) {
  const json = JSON.stringify({
    files: program.files.map((f) => ({ name: f.name, text: f.text })),
    options: program.options,
  });
  const packed = await pipe(new TextEncoder().encode(json), new CompressionStream('deflate-raw'), Infinity);
  return kPrefix + toBase64Url(packed);
}

function checkProgram(value) {
  const bad = (why) => new LinkError(`the link is damaged (${why})`);
  if (!value || typeof value !== 'object' || !Array.isArray(value.files)) throw bad('no files');
  if (value.files.length < 1 || value.files.length > kMaxFiles) throw bad('no files, or too many');
  const names = new Set();
  const files = value.files.map((f) => {
    if (!f || typeof f.name !== 'string' || typeof f.text !== 'string') throw bad('a file without name or text');
    if (!kFileNamePattern.test(f.name)) throw bad('a file name that is not a plain name');
    const key = f.name.toLowerCase();
    if (names.has(key)) throw bad('two files of one name');
    names.add(key);
    return { name: f.name, text: f.text };
  });
  const o = value.options && typeof value.options === 'object' ? value.options : {};
  const options = {
    internal: o.internal === true,
    defines: typeof o.defines === 'string' ? o.defines.slice(0, 1000) : '',
    map: o.map === true,
    debug: o.debug === true,
  };
  return { files, options };
}

// The program in `hash` (with or without its '#'); throws LinkError.
export async function decodeProgram(hash) {
  const text = hash.startsWith('#') ? hash.slice(1) : hash;
  if (!text.startsWith(kPrefix)) throw new LinkError('the link is damaged (it is not a link of this page)');
  const body = text.slice(kPrefix.length);
  if (body.length > kMaxEncoded) throw new LinkError(`the link's program is larger than ${kMaxDecoded >> 20} MB`);
  const packed = fromBase64Url(body);
  let bytes;
  try {
    bytes = await pipe(packed, new DecompressionStream('deflate-raw'), kMaxDecoded);
  } catch (e) {
    if (e instanceof LinkError) throw e;
    throw new LinkError('the link is damaged (it does not unpack)');
  }
  let value;
  try {
    value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    throw new LinkError('the link is damaged (it unpacks to no program)');
  }
  return checkProgram(value);
}
