// Bullet's debug drawing: each wireframe segment drawn at once as a 3D line.
#pragma once

#include <cstdint>

#include <btBulletDynamicsCommon.h>

// Receives Bullet's debug-drawing callbacks and shows those that come down to drawLine. The
// overloads that forward to btIDebugDraw keep all forms callable on this class, because overriding
// one overload hides the others of the same name.
class DXDebugDrawer : public btIDebugDraw {
  public:
    // 0 is Bullet's DBG_NoDebug, so the world draws nothing until setDebugMode is given flags.
    std::int32_t debugMode = 0;

    ~DXDebugDrawer() override = default;
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& fromColor,
                  const btVector3& toColor) override;
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    // The base version builds the sphere from arcs, which end in drawLine and so appear.
    void drawSphere(btScalar radius, const btTransform& transform, const btVector3& color) override
    {
        btIDebugDraw::drawSphere(radius, transform, color);
    }
    void drawSphere(const btVector3& position, btScalar radius, const btVector3& color) override;
    // The base version ignores the normals and calls the overload below, whose body is empty, so
    // nothing appears.
    void drawTriangle(const btVector3& v0, const btVector3& v1, const btVector3& v2, const btVector3& n0,
                      const btVector3& n1, const btVector3& n2, const btVector3& color, btScalar alpha) override
    {
        btIDebugDraw::drawTriangle(v0, v1, v2, n0, n1, n2, color, alpha);
    }
    void drawTriangle(const btVector3& v0, const btVector3& v1, const btVector3& v2, const btVector3& color,
                      btScalar alpha) override;
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int lifeTime,
                          const btVector3& color) override;
    void reportErrorWarning(const char* text) override;
    void draw3dText(const btVector3& location, const char* text) override;
    void setDebugMode(int mode) override;
    int getDebugMode() const override;
};
