#pragma once
// Account sets, users, rights, the network key lock and the operation log.
