-- functions after lines without code: a stripped chunk keeps the line each function
-- starts on too
do
end

function Ship:Add(s)
  self.list = nil
end
