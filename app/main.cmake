# The main routine every platform entry shares: display, music, picture, frame loop.
# It waits for the music start to exist before it joins the core.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/music_start.h)
  target_sources(quorrel_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/intro_main.cpp)
  set(QUORREL_HAS_INTRO_MAIN ON)
endif()
