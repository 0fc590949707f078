// Bundles the extension and the language client into one file, so that the
// packaged extension carries no node_modules. `vscode` is the editor's own
// module and stays outside. `--minify` (for the package) leaves out the
// source map as well.
import * as esbuild from "esbuild";

const minify = process.argv.includes("--minify");

await esbuild.build({
  entryPoints: ["src/extension.ts"],
  bundle: true,
  outfile: "dist/extension.js",
  external: ["vscode"],
  format: "cjs",
  platform: "node",
  target: "node18",
  sourcemap: !minify,
  minify,
  logLevel: "warning",
});
