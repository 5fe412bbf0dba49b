// The generated application context of this program (configuration, permissions, assets).
#pragma once

#include <casement/asset_table.hpp>
#include <casement/context.hpp>
#include <casement/permissions.hpp>

namespace desktop_lib {

// The embedded asset table, filled from read-only constants.
casement::AssetTable embedded_assets();

// Takes ownership of the table and builds every other member from compiled-in constants.
casement::AppContext build_app_context(casement::AssetTable assets);

casement::PermissionTables build_permission_tables();

}  // namespace desktop_lib
