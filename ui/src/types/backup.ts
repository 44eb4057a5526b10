// What the core answers about backups and safety copies, from the contract
// written from the core's reply descriptions (generated/contract.ts).
export type {
  BackupMemberPreview,
  BackupPreview,
  BackupReplaceLoss,
  RestoreCounts,
  RestoreMode,
  RestoreResult,
  SafetyCopy,
  SafetyCopyReason,
} from "../generated/contract";
