# The library names from before every folder had a library of its own, kept for one round so
# that work begun under them still configures; new code links the folder libraries. The
# interface ones only gather folder libraries: nothing may add sources to them.
add_library(hvxlog ALIAS hvx_core_umbrella)
add_library(HVX::Logging ALIAS hvx_core_umbrella)
add_library(hvx_logstore INTERFACE)
target_link_libraries(hvx_logstore INTERFACE HVX::Logging::MemoryLogger HVX::Logging::RecordIdentifier
  HVX::Logging::SharedMemoryLogger HVX::Logging::RingFollower)
add_library(HVX::LogStore ALIAS hvx_logstore)
add_library(hvx_logsources ALIAS hvx_logging_segmentheaders)
add_library(HVX::LogSources ALIAS hvx_logging_segmentheaders)
add_library(hvx_linelock ALIAS hvx_logging_linelock)
add_library(HVX::LineLock ALIAS hvx_logging_linelock)
add_library(hvxlogfiles ALIAS hvx_logging_logfiles)
add_library(HVX::LogFiles ALIAS hvx_logging_logfiles)
add_library(hvxlogsearch ALIAS hvx_logging_logsearch)
add_library(HVX::LogSearch ALIAS hvx_logging_logsearch)
add_library(hvxcollectedstore ALIAS hvx_logging_collectedstore)
add_library(HVX::CollectedStore ALIAS hvx_logging_collectedstore)
foreach(pair spoolex_args=hvx_tools_spoolex spoolex_run=hvx_tools_spoolex
             logwrite_options=hvx_tools_logwrite logwrite_run=hvx_tools_logwrite
             logcat_run=hvx_tools_logcat logforward_core=hvx_tools_logforward
             logforward_run=hvx_tools_logforward
             tavrinbinding=hvx_tavrinconsole tavrinconsolecore=hvx_tavrinconsole
             hvxviewerterms=hvx_logviewer_terms HVX::LogViewerTerms=hvx_logviewer_terms
             hvxviewer=hvx_logviewer_model HVX::LogViewerModel=hvx_logviewer_model
             hvxviewer_widgets=hvx_logviewer_app HVX::LogViewerWidgets=hvx_logviewer_app
             hvxviewer_sources=hvx_logviewer_app HVX::LogViewerSources=hvx_logviewer_app)
  string(REGEX MATCH "^(.*)=(.*)$" pair ${pair})
  if(TARGET ${CMAKE_MATCH_2})
    add_library(${CMAKE_MATCH_1} ALIAS ${CMAKE_MATCH_2})
  endif()
endforeach()
# Nothing compiles in the gathering targets: a source given to one would never be built.
foreach(gathering hvx_core_umbrella hvx_logstore)
  get_target_property(sources ${gathering} SOURCES)
  if(sources)
    message(FATAL_ERROR "${gathering} only links folder libraries; add ${sources} to the library "
                        "of their folder instead")
  endif()
endforeach()
