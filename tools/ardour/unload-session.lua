-- Headless Ardour 7.3 session in which the host unloads the plug-in between two exports: a stereo track,
-- Ardour's sine generator into the plug-in, a roll, an export of the master bus (with Ardour's loudness
-- analysis), the plug-in removed (its last instance, so Ardour unloads its library), another roll and
-- export, a save and a close. Prints "unloaded yes" when the library left the process, and "closed" at
-- the end.
-- usage: LXVST_PATH=<folder with the plug-in> ardour7-lua unload-session.lua <session-dir> <export-dir> <library-file-name>
local dir, outdir, library = arg[1], arg[2], arg[3]

-- Each line is flushed at once: one printed before an abort would be lost in the buffer.
local function say(...)
  print(...)
  io.stdout:flush()
end

local function libraryIsMapped()
  local maps = io.open("/proc/self/maps", "r")
  local text = maps:read("a")
  maps:close()
  return text:find(library, 1, true) ~= nil
end

local function rollAndExport(name)
  Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  sleep(0.5)
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  sleep(2)
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  sleep(0.5)
  local e = Session:simple_export()
  e:set_name(name)
  e:set_folder(outdir)
  e:set_range(0, 48000 * 4)
  e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348")
  say(name, "exported", e:run_export())
end

local s = create_session(dir, "vunload", 48000)
assert(s, "create_session failed")
local track = Session:new_audio_track(2, 2, nil, 1, "Bass", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local gen = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
assert(not gen:isnil(), "SinGen missing")
track:add_processor_by_index(gen, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param(gen, 0, 55)
ARDOUR.LuaAPI.set_processor_param(gen, 1, -12)

local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Vandrelith", ARDOUR.PluginType.LXVST, "")
assert(not plugin:isnil(), "Vandrelith could not be instantiated")
say("added", track:add_processor_by_index(plugin, 1, nil, true) == 0, "loaded", libraryIsMapped() and "yes" or "no")
sleep(2)
rollAndExport("with-plugin")

say("removed", track:remove_processor(plugin, nil, true) == 0)
plugin = nil
collectgarbage()
collectgarbage()
-- Ardour drops a removed processor once its process graph no longer holds it.
local unloaded = false
for _ = 1, 100 do
  if not libraryIsMapped() then unloaded = true; break end
  sleep(0.1)
  collectgarbage()
end
say("unloaded", unloaded and "yes" or "no")
rollAndExport("after-removal")

say("save_state", Session:save_state("", false, false, false, false, false))
close_session()
say("closed")
