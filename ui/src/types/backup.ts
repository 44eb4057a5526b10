// What the core answers about backups and safety copies, keys exactly as it writes them.

/** One member of a backup as the preview describes it. */
export interface BackupMemberPreview {
  id: string;
  name: string;
  vital_count: number;
  record_count: number;
  /** The earliest date among the member's measurements and records; "" when there are none. */
  first_date: string;
  last_date: string;
  /** Whether a member with this id is here already. */
  exists: boolean;
}

/** What a backup holds, read without changing anything. */
export interface BackupPreview {
  format_version: number;
  encrypted: boolean;
  member_count: number;
  vital_count: number;
  record_count: number;
  /** How many of the backup's ids (members, measurements, records) are here already. */
  existing_ids: number;
  members: BackupMemberPreview[];
  /** Findings that do not stop a restore, as Chinese sentences. */
  problems: string[];
}

/** "replace": afterwards the data is exactly the backup; "merge": add what is new, keep what is here. */
export type RestoreMode = "replace" | "merge";

/** What a restore did to the rows of one table. */
export interface RestoreCounts {
  added: number;
  updated: number;
  kept: number;
  removed: number;
}

export interface RestoreResult {
  mode: RestoreMode;
  /** The file name of the copy of the data taken just before the restore. */
  safety_copy: string;
  members: RestoreCounts;
  vital_signs: RestoreCounts;
  medical_records: RestoreCounts;
}

/** A copy of the database the core took before a wipe or a restore. */
export interface SafetyCopy {
  file_name: string;
  /** Local time, "YYYY-MM-DD HH:MM:SS". */
  taken_at: string;
  size_bytes: number;
  reason: "wipe" | "restore";
}
