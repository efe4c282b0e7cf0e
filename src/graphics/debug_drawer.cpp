/*
 * Passes Bullet's debug lines to DrawSceneLine, converting points to Float3 and colours to Float4.
 * The other drawing callbacks defined here are empty, and the debug mode is stored for Bullet to
 * read back.
 */
#include "graphics/debug_drawer.h"

#include "graphics/frame.h"

namespace {

Float3 Point(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
// Bullet's colour as it comes, unclamped, with alpha 1.
Float4 Colour(const btVector3& c)
{
    return {c.x(), c.y(), c.z(), 1.0f};
}

} // namespace

void DXDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& fromColor,
                             const btVector3& toColor)
{
    DrawSceneLine(Point(from), Point(to), Colour(fromColor), Colour(toColor));
}

void DXDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color)
{
    DrawSceneLine(Point(from), Point(to), Colour(color), Colour(color));
}

void DXDebugDrawer::drawSphere(const btVector3&, btScalar, const btVector3&) {}
void DXDebugDrawer::drawTriangle(const btVector3&, const btVector3&, const btVector3&, const btVector3&, btScalar) {}
// Pure virtual in btIDebugDraw, as are the next two, so the class needs a body for each even
// though nothing is drawn.
void DXDebugDrawer::drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) {}
void DXDebugDrawer::reportErrorWarning(const char*) {}
void DXDebugDrawer::draw3dText(const btVector3&, const char*) {}
void DXDebugDrawer::setDebugMode(int mode)
{
    debugMode = mode;
}
int DXDebugDrawer::getDebugMode() const
{
    return debugMode;
}
