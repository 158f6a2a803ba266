#include "render/GeometryNode.h"

void GeometryNode::Render(const RenderRecord&) {}

void GeometryNode::SetGeometryData(const void*, int32_t) {}
