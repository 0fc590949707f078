// The page's side of the compiler's worker: one compile at a time, the
// latest program next (the programs typed in between are skipped), and a
// compile that never ends stopped with its worker.
const kCompileTimeLimit = 10000;

export class CompilerClient {
  constructor() {
    this.worker = null;
    this.busy = null;  // { id, timer } of the compile under way
    this.next = null;  // the request waiting for it
    this.nextId = 1;
    this.shown = null;  // called with each result; set by the page
    this.unshown = null;  // a result that came before the page could show it
    this.start();
  }

  start() {
    this.worker = new Worker('worker.js');
    // Settled when the worker runs (or cannot be loaded).
    this.started = new Promise((resolve) => {
      this.onStarted = resolve;
    });
    this.worker.onmessage = (e) => {
      if (e.data.started) this.onStarted();
      else this.finished(e.data);
    };
    this.worker.onerror = (e) => {
      e.preventDefault();
      this.onStarted();
      if (this.busy) this.finished({ id: this.busy.id, error: 'the compiler could not be loaded' });
    };
  }

  get idle() {
    return !this.busy && !this.next;
  }

  compile(request) {
    if (this.busy) {
      this.next = request;
      return;
    }
    const id = this.nextId++;
    const timer = setTimeout(() => {
      this.worker.terminate();
      this.start();
      this.finished({ id, error: `the compile was stopped after ${kCompileTimeLimit / 1000} s` });
    }, kCompileTimeLimit);
    this.busy = { id, timer };
    // Posted once the worker runs: a message posted before waits in the
    // page's thread, which may be busy by then.
    const worker = this.worker;
    this.started.then(() => worker.postMessage({ id, request }));
  }

  finished(answer) {
    if (!this.busy || answer.id !== this.busy.id) return;
    clearTimeout(this.busy.timer);
    this.busy = null;
    const next = this.next;
    this.next = null;
    if (next) this.compile(next);
    if (this.shown) this.shown(answer);
    else this.unshown = answer;
  }

  // `shown(answer)` gets { result } or { error } for every compile from now
  // on, and the last one that came before, if any.
  showWith(shown) {
    this.shown = shown;
    if (this.unshown) {
      const answer = this.unshown;
      this.unshown = null;
      shown(answer);
    }
  }
}
