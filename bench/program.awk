# The benchmark program: n procedures of 13 lines (locals, a while loop, an
# if/else, arithmetic, a concatenation and two calls), each calling the one
# before, then Main; in the macro language (lang=zk) or in Lua (lang=lua).
#   awk -v n=635 -v lang=zk -f bench/program.awk > big.s
# speed.sh and lsp_speed.py make their units with it.
BEGIN {
  for (i = 0; i < n; i++) {
    if (lang == "lua") {
      call = i ? "Work" (i - 1) "(n - 1, t)" : "string.len(t)"
      printf "function Work%d(n, s)\n  local i, sum = 0, 0\n  local t = \"\"\n", i
      printf "  while i < n do\n    if i %% 3 == 0 then\n      sum = sum + i * 2\n"
      printf "    else\n      t = s .. tostring(i)\n    end\n    i = i + 1\n  end\n"
      printf "  return sum + %s\nend\n", call
    } else {
      call = i ? "Work" (i - 1) "(n - 1, t)" : "Length(t)"
      printf "integer proc Work%d(integer n, string s)\n  integer i = 0, sum = 0\n", i
      printf "  string t[80] = \"\"\n  while i < n\n    if i mod 3 == 0\n"
      printf "      sum = sum + i * 2\n    else\n      t = s + Str(i)\n    endif\n"
      printf "    i = i + 1\n  endwhile\n  return (sum + %s)\nend\n", call
    }
  }
  if (lang == "lua") printf "Work%d(3, \"x\")\n", n - 1
  else printf "proc Main()\n  Work%d(3, \"x\")\nend\n", n - 1
}
