/*
 * Holds the shared entity list and converts an entity's motion state, not its body, into a
 * row-vector Matrix, so callers see the pose Bullet interpolates between substeps.
 */
#include "world/entity.h"

std::vector<Entity*> entities;

Matrix GetEntityMatrix(const Entity* entity)
{
    btTransform transform;
    entity->motionState->getWorldTransform(transform);
    const btMatrix3x3& basis = transform.getBasis();
    const btVector3& origin = transform.getOrigin();
    Matrix m{};
    for (int r = 0; r < 3; ++r) {
        // Row r of the result is column r of the basis.
        m.m[r][0] = basis[0][r];
        m.m[r][1] = basis[1][r];
        m.m[r][2] = basis[2][r];
        m.m[r][3] = 0.0f;
    }
    m.m[3][0] = origin.x();
    m.m[3][1] = origin.y();
    m.m[3][2] = origin.z();
    m.m[3][3] = 1.0f;
    return m;
}
