-- Creates a session with one MIDI track, the note generator followed by TavornMicro (found in
-- the plug-in cache as a Linux VST, or through LV2_PATH by its URI when the format is "lv2"),
-- and exports three seconds to <folder>/<name>.wav as they are, without normalising, so that
-- the file keeps the plug-in's level. Given a preset label (a user preset of the VST plug-in,
-- a factory preset of the LV2 bundle), it loads that preset first and prints every parameter
-- as "param INDEX VALUE"; without one only oscillator 1 sounds. Run by ardour7-lua with the
-- arguments: session folder, session name [, preset label or "" [, format]].
local folder, name, label, format = arg[1], arg[2], arg[3], arg[4]
if label == "" then label = nil end

AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (folder, name, 44100)
assert (s, "cannot create the session")

local info
if format == "lv2" then
	info = ARDOUR.LuaAPI.new_plugin_info ("urn:brumek:TavornMicro", ARDOUR.PluginType.LV2)
else
	info = ARDOUR.LuaAPI.new_plugin_info ("TavornMicro", ARDOUR.PluginType.LXVST)
end
assert (not info:isnil (), "TavornMicro is not in the plug-in cache")

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Synth",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "cannot create the MIDI track")
local track = tracks:front ()

local notes = ARDOUR.LuaAPI.new_luaproc (s, "Tavorn Test Notes")
assert (not notes:isnil (), "the note generator script was not found")
assert (track:add_processor_by_index (notes, 0, nil, true) == 0, "cannot add the note generator")

local synth = track:nth_plugin (1)
assert (not synth:isnil () and synth:display_name () == "TavornMicro", "the instrument is missing")
print ("instrument:", synth:display_name ())

if label then
	local plugin = synth:to_insert ():plugin (0)
	local preset = plugin:preset_by_label (label)
	assert (preset and (preset.user or format == "lv2"), "no preset labelled " .. label)
	assert (plugin:load_preset (preset), "cannot load the preset " .. label)
	for index = 0, 63 do
		print (string.format ("param %d %.6f", index,
			ARDOUR.LuaAPI.get_processor_param (synth, index)))
	end
else
	-- Only oscillator 1 sounds (the default program adds oscillators an octave up and down),
	-- so the fundamental is the note's.
	for _, index in ipairs ({ 23, 30 }) do
		assert (ARDOUR.LuaAPI.set_processor_param (synth, index, 0), "cannot set parameter " .. index)
	end
end

-- Export three seconds of the master bus as a WAV with the preset "WAV @ session-rate": 16-bit,
-- not normalised (the CD preset would normalise to 0 dBFS and hide any level fault).
local export = s:simple_export ()
export:set_name (name)
export:set_folder (folder)
export:set_range (0, 3 * 44100)
assert (export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
assert (export:check_outputs (), "the master bus has no outputs to export")
assert (export:run_export (), "the export failed")
s:save_state ("", false, false, false, false, false)
close_session ()
print ("exported")
