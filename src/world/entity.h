// Entities: one Bullet rigid body with its shape and motion state, and the values it was built from.
#pragma once

#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "graphics/transforms.h"

enum BodyKind : std::int32_t {
    Static = 1,
    StaticCcd = 2,
    Kinematic = 3,
    Dynamic = 4,
    Sensor = 8,
    Character = 20,
};

enum ShapeKind : std::int32_t {
    Plane = 0,
    Box = 1,
    Sphere = 2,
    Cylinder = 3,
    Capsule = 4,
};

ATTRIBUTE_ALIGNED16(struct) Entity
{
    BT_DECLARE_ALIGNED_ALLOCATOR();

    btDiscreteDynamicsWorld* world = nullptr;
    btCollisionShape* shape = nullptr;
    btDefaultMotionState* motionState = nullptr;
    btVector3 localInertia{0, 0, 0};
    btRigidBody* body = nullptr;
    btTransform spawnTransform = btTransform::getIdentity();
    std::int32_t kind = 0;
    std::int32_t shapeKind = 0;
    float mass = 0.0f;
    btVector3 size{0, 0, 0};
};

// Every listed entity, in creation order; it only grows.
extern std::vector<Entity*> entities;

btCollisionShape* CreateShape(std::int32_t shapeKind, const btVector3& size);
Entity* CreateEntity(std::int32_t kind, std::int32_t shapeKind, float mass, const btVector3& size,
                     btDefaultMotionState* motionState, btDiscreteDynamicsWorld* world);
Entity* CreateEntityWithInertia(std::int32_t kind, std::int32_t shapeKind, float mass, const btVector3& size,
                                btDefaultMotionState* motionState, const btVector3& localInertia,
                                btDiscreteDynamicsWorld* world);
void BuildBody(Entity* entity);
void ResetEntity(Entity* entity);
void ResetAllEntities();
// Matrices in the row-vector convention: rows 0 to 2 the rotated axes, row 3 the translation.
void SetEntityTransform(Entity* entity, const Matrix& matrix);
Matrix GetEntityMatrix(const Entity* entity);
