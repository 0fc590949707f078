$ TextUtil - line and word utilities for the editor
$ Centre, align, box and count text, and convert numbers to roman numerals.
$ Bind the public procedures to keys in your interface source.
//
// textutil.s: a small macro package written the way an editor user writes
// one. Compile it with:  zk32 textutil.s
//
// Every public procedure works on the current line or the whole file and
// reports what it did on the message line.

#include ["textutil.inc"]

#ifdef WIN32
  #define LINE_END_WIDTH 2
#else
  #define LINE_END_WIDTH 1
#endif

integer lastWidth = DEFAULT_WIDTH
integer processedLines
string lastAction[40] = "none"

// ---------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------

// The text of the current line.
string proc LineText()
  return (GetText(1, CurrLineLen()))
end

// Replaces the current line's text with s.
proc SetLineText(string s)
  BegLine()
  DelToEol()
  InsertText(s, 1)
end

// Pads or aligns s in a field of the given width.
string proc Align(string s, integer width, integer how)
  integer gap
  string text[255]
  text = Strip(s)
  gap = width - length(text)
  if gap <= 0
    return (text)
  endif
  case how
    when LEFT_ALIGN
      return (text)
    when CENTER_ALIGN
      return (Replicate(chr(BLANK), gap / 2) + text)
    when RIGHT_ALIGN
      return (Replicate(chr(BLANK), gap) + text)
    otherwise
      Warn("unknown alignment "; how)
  endcase
  return (text)
end

// Capitalises the first letter of every word of s.
string proc TitleCase(string s)
  string result[255] = ""
  string ch[1]
  integer i, startOfWord
  startOfWord = True
  i = 1
  while i <= length(s)
    ch = s[i]
    if IsLetter(ch)
      if startOfWord
        result = result + Upper(ch)
      else
        result = result + Lower(ch)
      endif
      startOfWord = False
    else
      result = result + ch
      startOfWord = ch in " ", "-", chr(TAB)
    endif
    i = i + 1
  endwhile
  return (result)
end

// Counts the words of s: runs of characters between blanks.
integer proc CountWords(string s)
  integer i, words, insideWord
  words = 0
  insideWord = False
  for i = 1 to length(s)
    if s[i] == " " or s[i] == chr(TAB)
      insideWord = False
    elseif not insideWord
      insideWord = True
      words = words + 1
    endif
  endfor
  return (words)
end

// The roman numeral for 1 to 3999; an empty string otherwise.
string proc Roman(integer n)
  string result[32] = ""
  integer value
  value = n
  if value < 1 or value > 3999
    return ("")
  endif
  loop
    if value >= 1000
      result = result + "M"
      value = value - 1000
    elseif value >= 900
      result = result + "CM"
      value = value - 900
    elseif value >= 500
      result = result + "D"
      value = value - 500
    elseif value >= 400
      result = result + "CD"
      value = value - 400
    elseif value >= 100
      result = result + "C"
      value = value - 100
    elseif value >= 90
      result = result + "XC"
      value = value - 90
    elseif value >= 50
      result = result + "L"
      value = value - 50
    elseif value >= 40
      result = result + "XL"
      value = value - 40
    elseif value >= 10
      result = result + "X"
      value = value - 10
    elseif value >= 9
      result = result + "IX"
      value = value - 9
    elseif value >= 5
      result = result + "V"
      value = value - 5
    elseif value >= 4
      result = result + "IV"
      value = value - 4
    elseif value >= 1
      result = result + "I"
      value = value - 1
    else
      break
    endif
  endloop
  return (result)
end

// Notes what was done, for the status procedure.
proc Done(string action, integer lines)
  lastAction = action
  processedLines = lines
  Message(action; "done on"; lines; "line(s)")
end

// ---------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------

public proc CenterLine()
  SetLineText(Align(LineText(), lastWidth, CENTER_ALIGN))
  Done("Centre", 1)
end

public proc RightAlignLine()
  SetLineText(Align(LineText(), lastWidth, RIGHT_ALIGN))
  Done("Right align", 1)
end

public proc TitleCaseLine()
  SetLineText(TitleCase(LineText()))
  Done("Title case", 1)
end

// Strips trailing blanks from every line of the file.
public proc TrimFile()
  integer line, changed
  changed = 0
  PushPosition()
  BegFile()
  for line = 1 to NumLines()
    if CurrLineLen() > 0 and length(Strip(LineText())) < CurrLineLen()
      SetLineText(RTrim(LineText()))
      changed = changed + 1
    endif
    if not Down()
      break
    endif
  endfor
  PopPosition()
  Done("Trim", changed)
end

// Counts the words of the whole file.
public proc WordCount()
  integer total, lines
  total = 0
  lines = 0
  PushPosition()
  BegFile()
  repeat
    total = total + CountWords(LineText())
    lines = lines + 1
  until not Down()
  PopPosition()
  Message("Words:"; total; "in"; lines; "lines, about";
          (total + 150) / 300; "minute(s) of reading")
end

// Draws a box of BOX_CHAR around the current line.
public proc BoxLine()
  string text[255], border[255]
  integer width
  text = Strip(LineText())
  width = min(length(text) + 4, 255)
  border = Replicate(chr(BOX_CHAR), width)
  SetLineText(chr(BOX_CHAR) + " " + text + " " + chr(BOX_CHAR))
  BegLine()
  InsertLine(border)
  Down(2)
  AddLine(border)
  Done("Box", 3)
end

// Replaces a number on the current line by its roman numeral.
public proc RomanLine()
  string text[255], numeral[32]
  integer n
  text = Strip(LineText())
  n = Val(text, 10)
  numeral = Roman(n)
  if length(numeral) == 0
    Warn("Not a number from 1 to 3999: "; text)
    return ()
  endif
  SetLineText(numeral)
  Done("Roman", 1)
end

// Asks for the width used by centring and alignment.
public proc SetWidth()
  string answer[10]
  integer width
  answer = Str(lastWidth)
  if Ask("Line width:", answer, 0)
    width = Val(answer, 10)
    if width in 10..250
      lastWidth = width
    else
      Warn("Width must be from 10 to 250")
    endif
  endif
end

public proc Status()
  Message("Last: "; lastAction; "("; processedLines; "line(s)); width";
          lastWidth; "plus"; LINE_END_WIDTH; "for the line end")
end
