// What the extension makes of its settings: where the language server is,
// the options it starts with, and the command line of a build. Nothing here
// talks to the editor, so the tests run it directly.
import * as path from "path";

export interface Settings {
  serverPath: string;
  mainSources: string[];
  defines: string[];
  internal: boolean;
}

// The options of zkls, as initializationOptions and as the section `zk32`
// of workspace/didChangeConfiguration.
export interface ServerOptions {
  mainSources: string[];
  defines: string[];
  internal: boolean;
}

// Reads one setting of the section `zk32`; `fallback` when it is not set.
export type SettingReader = (key: string, fallback: unknown) => unknown;

// The places a relative path or `~` refers to.
export interface Places {
  workspaceFolder?: string;
  home: string;
}

export const SERVER_NAME = "zkls";

function stringList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((v): v is string => typeof v === "string")
    .map((v) => v.trim())
    .filter((v) => v !== "");
}

// Settings as the user wrote them, with values of the wrong type taken as
// not set.
export function readSettings(get: SettingReader): Settings {
  const serverPath = get("server.path", "");
  return {
    serverPath: typeof serverPath === "string" ? serverPath.trim() : "",
    mainSources: stringList(get("mainSources", [])),
    defines: stringList(get("defines", [])),
    internal: get("internal", false) === true,
  };
}

// `${workspaceFolder}`, `~` and relative paths, as the settings allow them.
export function expandPath(value: string, places: Places): string {
  let p = value;
  if (places.workspaceFolder !== undefined)
    p = p.split("${workspaceFolder}").join(places.workspaceFolder);
  if (p === "~" || p.startsWith("~/")) p = path.join(places.home, p.slice(1));
  if (!path.isAbsolute(p) && places.workspaceFolder !== undefined)
    p = path.join(places.workspaceFolder, p);
  return path.normalize(p);
}

export function serverOptions(settings: Settings, places: Places): ServerOptions {
  return {
    mainSources: settings.mainSources.map((s) => expandPath(s, places)),
    defines: [...settings.defines],
    internal: settings.internal,
  };
}

export interface Environment {
  PATH?: string;
  PATHEXT?: string;
}

export type ServerLookup =
  | { found: true; path: string }
  | { found: false; message: string };

// The server named by `zk32.server.path`, else `zkls` on the PATH.
// `isExecutable` says whether a path names a program that may be run.
export function findServer(
  settings: Settings,
  places: Places,
  env: Environment,
  platform: string,
  isExecutable: (p: string) => boolean,
): ServerLookup {
  if (settings.serverPath !== "") {
    const configured = expandPath(settings.serverPath, places);
    if (isExecutable(configured)) return { found: true, path: configured };
    return {
      found: false,
      message:
        `The zk32 language server was not found at ${configured} ` +
        `(the setting zk32.server.path). Correct the setting, or clear it to use zkls from the PATH.`,
    };
  }
  const windows = platform === "win32";
  const extensions = windows
    ? ["", ...(env.PATHEXT ?? ".EXE;.CMD;.BAT").split(";").filter((e) => e !== "")]
    : [""];
  const paths = windows ? path.win32 : path.posix;
  for (const dir of (env.PATH ?? "").split(paths.delimiter)) {
    if (dir === "") continue;
    for (const ext of extensions) {
      const candidate = paths.join(dir, SERVER_NAME + ext);
      if (isExecutable(candidate)) return { found: true, path: candidate };
    }
  }
  return {
    found: false,
    message:
      "The zk32 language server zkls was not found on the PATH. Install zk32 " +
      "(cmake --install), or set zk32.server.path to the zkls program. " +
      "Highlighting, snippets and build tasks work without it.",
  };
}

export const BUILD_COMMAND = "zk32-gnu";

// The arguments of one compile: quiet, the defines, internal mode, the
// task's own options, then the source (zk32 reads options up to the first
// source name).
export function buildArguments(settings: Settings, source: string, options: string[] = []): string[] {
  const args = ["-q"];
  for (const d of settings.defines) args.push("-d" + d);
  if (settings.internal) args.push("-i");
  args.push(...options, source);
  return args;
}
