-- Creates a session with TavornMicro on a MIDI track, loads the user preset of the given label
-- (written by tavorn-render --save-ardour-presets) and prints every parameter as
-- "param INDEX VALUE". Run by ardour7-lua with: session folder, session name, preset label.
local folder, name, label = arg[1], arg[2], arg[3]

AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (folder, name, 44100)
assert (s, "cannot create the session")
local info = ARDOUR.LuaAPI.new_plugin_info ("TavornMicro", ARDOUR.PluginType.LXVST)
assert (not info:isnil (), "TavornMicro is not in the plug-in cache")
local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Synth",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "cannot create the MIDI track")
local synth = tracks:front ():nth_plugin (0)
local plugin = synth:to_insert ():plugin (0)
local preset = plugin:preset_by_label (label)
assert (preset, "no preset labelled " .. label)
assert (preset.user, "the preset " .. label .. " is not a user preset")
assert (plugin:load_preset (preset), "cannot load the preset " .. label)
for index = 0, 63 do
	print (string.format ("param %d %.6f", index, ARDOUR.LuaAPI.get_processor_param (synth, index)))
end
close_session ()
