// The page starts here. The compile of the program in the address (or of
// the first example) is under way before the editor exists: the editor and
// the rest of the page come in a second script (page.js), fetched
// meanwhile (index.html preloads it) and run once the compiler's worker
// runs, which it cannot while the page's thread is busy running a script.
import examples from 'zk:examples';
import { CompilerClient } from './client.js';
import { buildRequest, emptyProgram } from './request.js';
import { LinkError, decodeProgram } from './share.js';

// { program } from the address, or the empty program and the problem with
// the address.
async function programOfAddress(hash) {
  if (!hash || hash === '#') return { program: examples[0] || emptyProgram() };
  try {
    return { program: await decodeProgram(hash) };
  } catch (e) {
    const problem = e instanceof LinkError ? e.message : 'the link could not be read';
    return { program: emptyProgram(), problem };
  }
}

const kWorkerWait = 500;  // ms at most

const client = new CompilerClient();
const opened = await programOfAddress(location.hash);
client.compile(buildRequest(opened.program));
await Promise.race([client.started, new Promise((resolve) => setTimeout(resolve, kWorkerWait))]);
const { startPage } = await import('./page.js');
startPage({ client, examples, opened, programOfAddress });
