-- Loads a saved session and saves it again as the snapshot "reloaded". Ardour keeps a plug-in
-- state it saved before when the plug-in gives the same state again, and writes a new one
-- otherwise. Run by ardour7-lua with the arguments: session folder, session name.
local folder, name = arg[1], arg[2]

AudioEngine:set_backend ("None (Dummy)", "", "")
local s = load_session (folder, name)
assert (s, "cannot load the session")
s:save_state ("reloaded", false, false, false, false, false)
close_session ()
print ("saved again")
