$ Navigate - finding and moving around in the current file
//
// navigate.s: macros that find text, count matches, jump between
// positions and report where the cursor is. Compile with:
//     zk32 navigate.s

integer searches            // finds run since the macro was loaded
string lastFind[80]          // what the last search looked for

// Reports the cursor position with fixed-width fields.
public proc WhereAmI()
  Message("Line"; CurrLine():6; "Col"; CurrCol():4; "of"; NumLines():6;
          "-"; CurrFilename())
end

// Asks for a text and counts its matches from the top of the file.
public proc CountMatches()
  integer count
  string what[80] = ""
  if not Ask("Count matches of:", what, 0) or length(what) == 0
    return ()
  endif
  lastFind = what
  count = 0
  PushPosition()
  BegFile()
  while Find(what, "i")
    count = count + 1
    Right()
  endwhile
  PopPosition()
  searches = searches + 1
  if count == 0
    Warn("'"; what; "' not found")
  else
    Message(Format(count:5); " match(es) of '"; what; "'")
  endif
end

// Finds the next line that starts with the word under the cursor.
public proc FindSameStart()
  string word[40]
  integer start
  start = PosFirstNonWhite()
  if start == 0
    Warn("Empty line")
    return ()
  endif
  word = GetWord(start, "")
  if length(word) == 0
    Warn("No word at the start of this line")
    return ()
  endif
  lastFind = word
  searches = searches + 1
  Down()
  BegLine()
  if Find(word, "^")
    Message("Found '"; word; "' at line"; CurrLine())
  else
    Up()
    Message("No other line starts with '"; word; "'")
  endif
end

// Moves the cursor to the middle of the current line, or of the file.
public proc GoMiddle()
  if CurrLineLen() > 0
    GotoColumn(CurrLineLen() / 2 + 1)
  else
    GotoLine(max(NumLines() / 2, 1))
  endif
end

// Scrolls by half a screen in either direction.
public proc HalfPageDown()
  Down(10)
end

public proc HalfPageUp()
  Up(10)
end

// Uppercases the word at the cursor, then moves past it.
public proc ShoutWord()
  string word[80]
  integer col
  col = CurrCol()
  word = GetWord(col, "")
  if length(word) > 0
    GotoColumn(col)
    DelChar(length(word))
    InsertText(Upper(word), 1)
  endif
  WordRight()
end

// Shows what the last search was, if there was one.
public proc LastSearch()
  if searches == 0
    Message("No search yet")
  elseif lastFind == ""
    Message(searches; "search(es), the last one for nothing")
  else
    Message(searches; "search(es); the last one for '"; lastFind; "'")
  endif
end
