// The first module the page runs: the compiler's worker starts loading its
// module at once, while the editor is still being set up.
export const firstWorker = new Worker('worker.js');
