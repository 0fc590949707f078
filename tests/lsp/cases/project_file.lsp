# A project file zkls.json in a workspace folder names the main sources,
# definitions and internal mode of the units of that folder.
=== file zkls.json
{"mainSources": ["b.s"], "defines": ["STRICT=1"]}
=== file a.s
#include "common.inc"
proc Main() end
=== file b.s
integer shared
#include "common.inc"
proc Main() end
=== file common.inc
proc Use()
  shared = 1
#if STRICT
  shared = 2
#endif
end
=== transcript
initialize {"workspaceFolders": [{"uri": "$URI()", "name": "case"}], "capabilities": {"workspace": {"didChangeWatchedFiles": {"dynamicRegistration": true}}}}
# The server asks to hear of the project file's changes.
notification client/registerCapability {"registrations": [{"method": "workspace/didChangeWatchedFiles", "registerOptions": {"watchers": [{"globPattern": "**/zkls.json"}, {"globPattern": "**/*.{s,si,ui,inc}"}]}}]}
open common.inc
diagnostics common.inc [{"code": 1, "message": "'Use' declared but never used"}]
request textDocument/hover {$AT(common.inc 1 3)}
expect {"contents": {"value": "~declared in b.s at line 1"}}
# The project file changes: a.s is named now, which declares no `shared`.
write zkls.json "{\"mainSources\": [\"a.s\"]}"
notify workspace/didChangeWatchedFiles {"changes": [{"uri": "$URI(zkls.json)", "type": 2}]}
# The unit of b.s lets go of the file, the unit of a.s takes it.
diagnostics common.inc []
diagnostics common.inc [{"code": 2335, "message": "Undefined symbol 'shared' encountered"}]
# A project file that is no JSON object is reported and left alone.
write zkls.json "[1, 2"
notify workspace/didChangeWatchedFiles {"changes": [{"uri": "$URI(zkls.json)", "type": 2}]}
notification window/showMessage {"type": 2, "message": "~zkls.json is not a JSON object"}
request shutdown
expect null
exit 0
