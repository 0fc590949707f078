$ Hello - the smallest useful macro
//
// Shows a greeting on the editor's message line when the macro runs.

proc Main()
  Message("Hello from zk32!")
end
