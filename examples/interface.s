$ Interface - keys, menus, a help screen and a command map
//
// interface.s: the user-interface part of an editor setup: key bindings, a
// menu bar with two menus that show the keys of their items, a help screen
// and a command map for list windows. Compile with:
//     zk32 interface.s
// and look at the result with:
//     zkdis interface.mac

// The command map below is for the editor's own list macros, which switch
// it on by name; nothing in this file refers to it.
#warning DeclaredButNeverUsed 0

// Keys of list windows. The Edit menu shows these keys beside its items.
keydef ListKeys
  <Enter>  EndProcess(1)
  <Escape> EndProcess(0)
  <Ctrl C> Copy()
  <Ctrl V> Paste()
end

// In a list window, the line commands move by whole lists.
cmdmap ListMoves
  keydef = ListKeys
  [BegLine] BegFile()
  [EndLine] EndFile()
end

helpdef EditorHelp
  title = "Keys"
  "F1          this help"
  "F10         the menu bar"
  "Ctrl S      save the file"
  "Ctrl K B    go to the start of the line"
  "Alt X       save and leave"
end

menu FileMenu()
  title = "File"
  "&Open...", EditFile()
  "&Save", SaveFile()
  "", , divide
  "E&xit", Exit(), closeallafter, "Leave the editor"
end

menu EditMenu()
  title = "Edit"
  keydef = ListKeys
  "&Copy", Copy()
  "&Paste", Paste()
  "&Keys...", QuickHelp(EditorHelp)
end

menubar MainMenu()
  "&File", FileMenu
  "&Edit", EditMenu
end

// The editor's own keys. Each single call of a command costs no code.
<F1>         QuickHelp(EditorHelp)
<F10>        MainMenu()
<Ctrl S>     SaveFile()
<Ctrl K> <B> BegLine()
<Alt X>      SaveFile()
             Exit()
