# Formatting: the layout zkfmt gives, as edits of the blank runs that
# change only (so a character no byte of the source stands for is never
# written back as '?');
# a range takes in the lines it touches (a selection that ends at the start
# of a line leaves that line out); the indentation comes from the settings;
# a source the layout refuses gets no edits.
=== file main.s
proc Main()
integer n
n=1+2
  Message("é")
end
=== file bad.s
proc Main()
  Message("never closed)
end
=== transcript
initialize
open main.s
diagnostics main.s [{"code": 2}]
request textDocument/formatting {"textDocument": {"uri": "$URI(main.s)"}, "options": {"tabSize": 8, "insertSpaces": true}}
expect [{"range": $RANGE(1 0 1 0), "newText": "  "}, {"range": $RANGE(2 0 2 0), "newText": "  "}, {"range": $RANGE(2 1 2 1), "newText": " "}, {"range": $RANGE(2 2 2 2), "newText": " "}, {"range": $RANGE(2 3 2 3), "newText": " "}, {"range": $RANGE(2 4 2 4), "newText": " "}]
request textDocument/rangeFormatting {"textDocument": {"uri": "$URI(main.s)"}, "range": $RANGE(2 0 3 0), "options": {"tabSize": 8, "insertSpaces": true}}
expect [{"range": $RANGE(2 0 2 0), "newText": "  "}, {"range": $RANGE(2 1 2 1), "newText": " "}, {"range": $RANGE(2 2 2 2), "newText": " "}, {"range": $RANGE(2 3 2 3), "newText": " "}, {"range": $RANGE(2 4 2 4), "newText": " "}]
request textDocument/rangeFormatting {"textDocument": {"uri": "$URI(main.s)"}, "range": $RANGE(3 0 3 2), "options": {"tabSize": 8, "insertSpaces": true}}
expect []
# A range given end first is the same range.
request textDocument/rangeFormatting {"textDocument": {"uri": "$URI(main.s)"}, "range": $RANGE(3 0 1 0), "options": {"tabSize": 8, "insertSpaces": true}}
expect [{"range": $RANGE(1 0 1 0), "newText": "  "}, {"range": $RANGE(2 0 2 0), "newText": "  "}, {"range": $RANGE(2 1 2 1), "newText": " "}, {"range": $RANGE(2 2 2 2), "newText": " "}, {"range": $RANGE(2 3 2 3), "newText": " "}, {"range": $RANGE(2 4 2 4), "newText": " "}]
# Applied, the text is laid out: formatting again changes nothing.
change main.s 2 [{"range": $RANGE(1 0 3 0), "text": "  integer n\n  n = 1 + 2\n"}]
diagnostics main.s [{"code": 2}]
request textDocument/formatting {"textDocument": {"uri": "$URI(main.s)"}, "options": {"tabSize": 2, "insertSpaces": true}}
expect []
# A character beyond ASCII counts as one, on the last line without a line end.
change main.s 3 [{"text": "proc Main()\n  integer n\n  n = 1 + 2\nMessage(\"é\") end"}]
diagnostics main.s [{"code": 2}]
request textDocument/formatting {"textDocument": {"uri": "$URI(main.s)"}, "options": {"tabSize": 2, "insertSpaces": true}}
expect [{"range": $RANGE(3 0 3 0), "newText": "  "}, {"range": $RANGE(3 16 3 16), "newText": "\n"}]
# Characters of no byte of the source, a CR LF document whose blank lines
# go: the characters stay, and no edit splits a CR LF.
change main.s 4 [{"text": "proc Main()\r\nMessage(\"ł😀\")  \r\n\r\n\r\nend"}]
diagnostics main.s []
request textDocument/formatting {"textDocument": {"uri": "$URI(main.s)"}, "options": {"tabSize": 2, "insertSpaces": true}}
expect [{"range": $RANGE(1 0 1 0), "newText": "  "}, {"range": $RANGE(1 14 1 16), "newText": ""}, {"range": $RANGE(3 0 4 0), "newText": ""}, {"range": $RANGE(4 3 4 3), "newText": "\r\n"}]
open bad.s
diagnostics bad.s [{"code": 2330}]
request textDocument/formatting {"textDocument": {"uri": "$URI(bad.s)"}, "options": {"tabSize": 2, "insertSpaces": true}}
expect []
request shutdown
expect null
exit 0
