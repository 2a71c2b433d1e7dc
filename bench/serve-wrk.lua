-- wrk script for bench/serve.sh: each request takes the next path of the
-- file given after "--", every thread its own share of the file (thread n
-- takes paths start + n, start + n + threads, ...), so that no path is
-- asked for twice in a run shorter than the file, and a run that starts
-- where the last one ended asks for none the server has seen.
--   wrk ... -s serve-wrk.lua URL -- PATHS THREADS START
local paths = {}
local index = 0
local step = 1

local counter = 0
function setup(thread)
  thread:set("offset", counter)
  counter = counter + 1
end

function init(args)
  for line in io.lines(args[1]) do
    if line ~= "" then
      paths[#paths + 1] = line
    end
  end
  step = tonumber(args[2] or "1")
  index = (tonumber(args[3] or "0") + (offset or 0)) % #paths
end

function request()
  local path = paths[index + 1]
  index = (index + step) % #paths
  return wrk.format("GET", path)
end
