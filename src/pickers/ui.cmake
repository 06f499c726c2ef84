target_sources(qkvtbom_ui PRIVATE
  ${CMAKE_SOURCE_DIR}/src/pickers/ItemListStatements.h ${CMAKE_SOURCE_DIR}/src/pickers/ItemListStatements.cpp
  ${CMAKE_SOURCE_DIR}/src/pickers/UQKVTBOM_MQ.h ${CMAKE_SOURCE_DIR}/src/pickers/UQKVTBOM_MQ.cpp
  ${CMAKE_SOURCE_DIR}/src/pickers/Unit1.h ${CMAKE_SOURCE_DIR}/src/pickers/Unit1.cpp
)
