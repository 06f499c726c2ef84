target_sources(qkvtbom_ui PRIVATE
  ${CMAKE_SOURCE_DIR}/src/bom/UQKVTBOM.h
  ${CMAKE_SOURCE_DIR}/src/bom/UQKVTBOM.cpp
  ${CMAKE_SOURCE_DIR}/src/bom/UQKVTBOMDetail.cpp
  ${CMAKE_SOURCE_DIR}/src/bom/UQKVTBOMBrowse.cpp
  ${CMAKE_SOURCE_DIR}/src/bom/UQKVTBOMPaint.cpp
  ${CMAKE_SOURCE_DIR}/src/bom/BomStatements.h ${CMAKE_SOURCE_DIR}/src/bom/BomStatements.cpp
  ${CMAKE_SOURCE_DIR}/src/bom/BomPictures.h ${CMAKE_SOURCE_DIR}/src/bom/BomPictures.cpp
  ${CMAKE_SOURCE_DIR}/src/bom/DetailUpdatePlan.h ${CMAKE_SOURCE_DIR}/src/bom/DetailUpdatePlan.cpp
)
