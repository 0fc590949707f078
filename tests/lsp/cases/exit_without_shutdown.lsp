# An exit that no shutdown came before ends the server with status 1.
=== file main.s
proc Main() end
=== transcript
initialize
exit 1
