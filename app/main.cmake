# The main routine every platform entry shares: display, music, picture, frame loop.
target_sources(quorrel_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/intro_main.cpp)
set(QUORREL_HAS_INTRO_MAIN ON)
