target_sources(qkvtbom_ui PRIVATE
  ${CMAKE_SOURCE_DIR}/src/pickers/ItemListStatements.h ${CMAKE_SOURCE_DIR}/src/pickers/ItemListStatements.cpp
)
