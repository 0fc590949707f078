// Puts the page together in SITE: index.html and the style sheets as they are,
// the scripts bundled by esbuild (the editor component and the menu of
// examples with them), and the compiler's module from MODULE_DIR.
// The module must stay within its size budget.
//
// usage: node bundle.mjs MODULE_DIR SITE
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { buildExamples } from './examples.mjs';

const kModuleBudget = 600 * 1024;

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const root = path.dirname(web);
const [moduleDir, site] = process.argv.slice(2).map((a) => path.resolve(a));
if (!moduleDir || !site) {
  console.error('usage: node bundle.mjs MODULE_DIR SITE');
  process.exit(2);
}
// Made afresh: the names of the scripts' chunks change with their contents.
fs.rmSync(site, { recursive: true, force: true });
fs.mkdirSync(site, { recursive: true });

// `import examples from 'zk:examples'` is the menu, read from the sources.
const examplesModule = {
  name: 'zk-examples',
  setup(build) {
    build.onResolve({ filter: /^zk:examples$/ }, () => ({ path: 'examples', namespace: 'zk' }));
    build.onLoad({ filter: /.*/, namespace: 'zk' }, () => ({
      contents: JSON.stringify(buildExamples(root)),
      loader: 'json',
      watchFiles: [path.join(root, 'docs', 'guide.md')],
    }));
  },
};

const common = {
  bundle: true,
  minify: true,
  target: ['chrome100', 'firefox100', 'safari15'],
  logLevel: 'warning',
  legalComments: 'linked',
};
// The page: app.js starts the first compile and then loads page.js, the
// rest of the page (the editor); what both use is in a shared chunk.
const pageBuild = await esbuild.build({
  ...common,
  entryPoints: { app: path.join(web, 'src', 'main.js'), page: path.join(web, 'src', 'page.js') },
  outdir: site,
  format: 'esm',
  splitting: true,
  chunkNames: 'chunk-[hash]',
  metafile: true,
  plugins: [examplesModule],
});
// The worker: a classic script, which can importScripts the module's loader.
await esbuild.build({
  ...common,
  entryPoints: { worker: path.join(web, 'src', 'worker.js') },
  outdir: site,
  format: 'iife',
});

for (const f of ['style.css', 'editor.css', 'favicon.svg']) fs.copyFileSync(path.join(web, f), path.join(site, f));
// Every script but app.js is fetched from the start, not when a script
// that imports it has been read.
const preloads = Object.keys(pageBuild.metafile.outputs)
  .map((f) => path.basename(f))
  .filter((f) => f.endsWith('.js') && f !== 'app.js')
  .sort()
  .map((f) => `<link rel="modulepreload" href="${f}">`);
const html = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
const marker = '<!-- modulepreload: web/tools/bundle.mjs lists the other scripts here -->';
if (!html.includes(marker)) throw new Error(`index.html has no line ${marker}`);
fs.writeFileSync(path.join(site, 'index.html'), html.replace(marker, preloads.join('\n')));
for (const f of ['zk32.js', 'zk32.wasm']) fs.copyFileSync(path.join(moduleDir, f), path.join(site, f));

const scripts = fs.readdirSync(site).filter((f) => f.endsWith('.js') && f !== 'zk32.js').sort();
const sizes = ['zk32.wasm', 'zk32.js', ...scripts].map((f) => [f, fs.statSync(path.join(site, f)).size]);
console.log(`page in ${site}: ${sizes.map(([f, n]) => `${f} ${(n / 1024).toFixed(0)} KB`).join(', ')}`);
const wasm = sizes[0][1];
if (wasm > kModuleBudget) {
  console.error(`zk32.wasm is ${wasm} bytes, more than its budget of ${kModuleBudget}`);
  process.exit(1);
}
