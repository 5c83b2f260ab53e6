# The ThreadSanitizer build builds the test programs of these folders: their
# suites start threads of the game (loaders, the connection, the message queue,
# the effect loader) or of their own.
set(VERHOLT_TSAN_SUITES app e2e effect net pack platform res world)

# Suites of those folders the ThreadSanitizer build does not run ("label/Suite"
# patterns): they drive, through more game features, the threads that the suites
# kept already run (the login road into the world and out, the lost connection,
# the zone's players and NPCs), or only child processes without threads of their
# own (the test server, the pack tool). They run in the plain and ASan stages.
set(VERHOLT_TSAN_LEAVE_OUT
    "^e2e/.*E2eTest$"
    "^e2e/TestServer"
    "^e2e/WebHelperTest$"
    "^net/Zone(WorldGl|Fights|PickUp|Riding|Blows)Test$"
    "^net/ChatKeywordZoneTest$"
    "^pack/PackToolTest$")
# Exceptions to the list above that do run.
set(VERHOLT_TSAN_KEEP
    "^e2e/(LoginRoad|LostConnection)E2eTest$")
