# The music start: the built-in song, the sound output and the feeder.
target_sources(quorrel_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/music_start.cpp)
