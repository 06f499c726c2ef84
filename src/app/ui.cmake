target_sources(qkvtbom_ui PRIVATE
  ${CMAKE_SOURCE_DIR}/src/app/UnitGlobal.h ${CMAKE_SOURCE_DIR}/src/app/UnitGlobal.cpp
  ${CMAKE_SOURCE_DIR}/src/app/Startup.h ${CMAKE_SOURCE_DIR}/src/app/Startup.cpp
)
