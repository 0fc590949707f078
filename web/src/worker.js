// Compiles off the page's thread, so that typing never waits for the
// compiler. The module is loaded as soon as the worker starts: its code is
// fetched and compiled while its loader is read.
import { compile } from './compiler.js';

async function instantiate(pending, imports) {
  const response = await pending;
  if (!response.ok) throw new Error(`zk32.wasm: ${response.status} ${response.statusText}`);
  if (/^application\/wasm\b/.test(response.headers.get('Content-Type') || ''))
    return WebAssembly.instantiateStreaming(response, imports);
  // A server that does not know the type of .wasm files: read it whole.
  return WebAssembly.instantiate(await response.arrayBuffer(), imports);
}

async function load() {
  const code = fetch('zk32.wasm', { credentials: 'same-origin' });
  importScripts('zk32.js');
  let instantiated = null;
  // eslint-disable-next-line no-undef
  const zk = createZk32({
    // Called while createZk32 runs.
    instantiateWasm(imports, ready) {
      instantiated = instantiate(code, imports).then((result) => ready(result.instance));
      return {};
    },
  });
  await instantiated;
  return zk;
}

const quiet = (p) => {
  p.catch(() => {});  // reported with the compile that waits for it
  return p;
};

let module = quiet(load());
// The page waits for this before it builds the editor: a worker does not
// start while the page's thread is busy.
self.postMessage({ started: true });

self.onmessage = async (event) => {
  const { id, request } = event.data;
  try {
    const zk = await module;
    const started = performance.now();
    const result = compile(zk, request);
    result.elapsed = performance.now() - started;
    self.postMessage({ id, result }, result.outputs.map((o) => o.bytes.buffer));
  } catch (error) {
    // A module that failed is not trusted with the next compile.
    module = quiet(load());
    self.postMessage({ id, error: String((error && error.message) || error) });
  }
};
