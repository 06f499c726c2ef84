target_sources(qkvtbom_ui PRIVATE
  ${CMAKE_SOURCE_DIR}/src/search/SearchStatements.h ${CMAKE_SOURCE_DIR}/src/search/SearchStatements.cpp
  ${CMAKE_SOURCE_DIR}/src/search/SearchPictures.h ${CMAKE_SOURCE_DIR}/src/search/SearchPictures.cpp
  ${CMAKE_SOURCE_DIR}/src/search/UQKVTBOM_Q.h ${CMAKE_SOURCE_DIR}/src/search/UQKVTBOM_Q.cpp
)
