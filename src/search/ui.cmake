target_sources(qkvtbom_ui PRIVATE
  ${CMAKE_SOURCE_DIR}/src/search/SearchStatements.h ${CMAKE_SOURCE_DIR}/src/search/SearchStatements.cpp
)
