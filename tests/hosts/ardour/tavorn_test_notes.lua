ardour {
	["type"] = "dsp",
	name = "Tavorn Test Notes",
	category = "Utility",
	license = "MIT",
	author = "TavornMicro",
	description = [[Plays A4 (MIDI key 69) again every half second, for testing an instrument.]]
}

-- MIDI out only: the instrument after it receives the notes.
function dsp_ioconfig ()
	return { { midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_has_midi_input () return false end
function dsp_has_midi_output () return true end

local interval = 22050 -- samples between note starts
local countdown = 0
local keyDown = false

function dsp_init (rate)
	interval = math.floor (rate / 2)
end

-- A note-off and a new note-on every interval, so the note sounds wherever an export starts.
function dsp_run (_, _, n_samples)
	local count = 0
	local position = 1
	while position <= n_samples do
		if countdown <= 0 then
			if keyDown then
				count = count + 1
				midiout[count] = { time = position, data = { 0x80, 69, 0 } }
			end
			count = count + 1
			midiout[count] = { time = position, data = { 0x90, 69, 100 } }
			keyDown = true
			countdown = interval
		end
		local step = math.min (countdown, n_samples - position + 1)
		countdown = countdown - step
		position = position + step
	end
end
