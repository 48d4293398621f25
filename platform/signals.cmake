# Termination requests from the system, handed to the event loop.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TerminationSignals.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminationSignals.cpp
)
