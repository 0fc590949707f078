-- neovim's built-in client against zkls, run headless by nvim_test.sh in a
-- folder with main.s (which has an error) and lib.inc. The calls are those
-- of neovim 0.7 (Debian 12), which has no vim.lsp.start yet. Ends with
-- status 0 when the diagnostic, the hover, the definition and the
-- formatting are right.
local zkls = os.getenv("ZKLS")
local dir = vim.fn.getcwd()

local function check(condition, what)
  if not condition then
    io.stderr:write("nvim_client: FAIL: " .. what .. "\n")
    vim.cmd("cquit 1")
  end
end

vim.cmd("edit " .. vim.fn.fnameescape(dir .. "/main.s"))
local buf = vim.api.nvim_get_current_buf()
vim.bo[buf].filetype = "zk"
local id = vim.lsp.start_client({ name = "zkls", cmd = { zkls }, root_dir = dir })
check(id ~= nil, "the client did not start")
vim.lsp.buf_attach_client(buf, id)

-- The diagnostic of the compile, with its place and text.
local shown = vim.wait(30000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
check(shown, "no diagnostics within 30 s")
local d = vim.diagnostic.get(buf)[1]
check(d.lnum == 4 and d.col == 2 and d.end_col == 6,
      "the diagnostic stands at " .. d.lnum .. ":" .. d.col .. "-" .. tostring(d.end_col))
check(d.message == "Undefined symbol 'oops' encountered", "the diagnostic says: " .. d.message)
check(d.severity == vim.diagnostic.severity.ERROR, "the diagnostic is no error")
check(d.source == "zk32", "the diagnostic's source is " .. tostring(d.source))

local function ask(method, line, character)
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = line, character = character },
  }
  local answers, err = vim.lsp.buf_request_sync(buf, method, params, 30000)
  check(answers ~= nil, method .. " got no answer: " .. tostring(err))
  local answer = answers[id]
  check(answer ~= nil and answer.error == nil, method .. " failed")
  return answer.result
end

-- Hover over Twice, which lib.inc declares.
local hover = ask("textDocument/hover", 2, 15)
check(hover ~= nil and hover.contents ~= nil, "no hover")
local text = hover.contents.value or ""
check(text:find("integer proc Twice(integer x)", 1, true) ~= nil, "the hover says: " .. text)
check(text:find("lib.inc", 1, true) ~= nil, "the hover does not say where: " .. text)

-- Its definition, in the include file.
local def = ask("textDocument/definition", 2, 15)
check(def ~= nil and #def == 1, "no definition")
local target = vim.uri_to_fname(def[1].uri)
check(target == dir .. "/lib.inc", "the definition is in " .. target)
check(def[1].range.start.line == 0 and def[1].range.start.character == 13,
      "the definition is at " .. def[1].range.start.line .. ":" .. def[1].range.start.character)

-- Formatting lays out the badly laid-out line, and only it.
vim.lsp.buf.formatting_sync(nil, 30000)
local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
check(lines[4] == "  Message(n)", "formatting left line 4 as: " .. tostring(lines[4]))
check(#lines == 6 and lines[5] == "  oops = 1", "formatting changed other lines: " .. table.concat(lines, "|"))

print("nvim_client: diagnostic, hover, definition and formatting as expected")
vim.lsp.stop_client(id)
vim.cmd("qall!")
