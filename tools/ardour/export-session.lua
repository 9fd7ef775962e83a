-- Headless Ardour 7.3 session that exports with the plug-in in place: a stereo track, Ardour's sine
-- generator into the plug-in (or no plug-in), two seconds of the process graph with the transport
-- stopped, a roll of four seconds, an export of six seconds of the master bus, a save and a close.
-- Prints "closed" at the end.
-- usage: LXVST_PATH=<folder with the plug-in> ardour7-lua export-session.lua <session-dir> <export-dir> [1|0]
local dir, outdir, withPlugin = arg[1], arg[2], (arg[3] or "1") == "1"

-- Each line is flushed at once: one printed before an abort would be lost in the buffer.
local function say(...)
  print(...)
  io.stdout:flush()
end

assert(create_session(dir, "vexport", 48000), "create_session failed")
local bass = Session:new_audio_track(2, 2, nil, 1, "Bass", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local sine = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
assert(not sine:isnil(), "SinGen missing")
bass:add_processor_by_index(sine, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param(sine, 0, 55)  -- Hz
ARDOUR.LuaAPI.set_processor_param(sine, 1, -12) -- dBFS

if withPlugin then
  local effect = ARDOUR.LuaAPI.new_plugin(Session, "Vandrelith", ARDOUR.PluginType.LXVST, "")
  assert(not effect:isnil(), "the plug-in could not be instantiated")
  say("added", bass:add_processor_by_index(effect, 1, nil, true) == 0)
end

sleep(2)
Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(4)
say("rolled to", Session:transport_sample())
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)

local export = Session:simple_export()
export:set_name("vexport")
export:set_folder(outdir)
export:set_range(0, 48000 * 6)
export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") -- Ardour's own "WAV @ session-rate"
say("exported", export:run_export())

say("saved", Session:save_state("", false, false, false, false, false))
close_session()
say("closed")
