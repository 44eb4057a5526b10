// Every command the page sends, with the arguments it takes and the result
// it answers. A call through the client is checked against this map, so a
// misspelt command, a missing or wrong argument or a misused result is a
// compile error rather than a failure at run time.
import type { AppSettings, FamilyMember, HealthSummary, MedicalRecord, VitalSign } from "../../types";
import type { BackupPreview, RestoreMode, RestoreResult, SafetyCopy } from "../../types/backup";

/** What a command without arguments takes. */
type NoArgs = Record<string, never>;

export interface Commands {
  check_has_master_password: { args: NoArgs; result: boolean };
  setup_master_password: { args: { password: string }; result: null };
  unlock: { args: { password: string }; result: null };
  lock: { args: NoArgs; result: null };
  create_member: { args: { member: FamilyMember }; result: null };
  get_all_members: { args: NoArgs; result: FamilyMember[] };
  update_member: { args: { member: FamilyMember }; result: null };
  delete_member: { args: { id: string }; result: null };
  create_vital: { args: { vital: VitalSign }; result: null };
  get_vitals: { args: { memberId: string }; result: VitalSign[] };
  update_vital: { args: { vital: VitalSign }; result: null };
  delete_vital: { args: { id: string }; result: null };
  create_record: { args: { record: MedicalRecord }; result: null };
  get_records: { args: { memberId: string; recordType: string }; result: MedicalRecord[] };
  update_record: { args: { record: MedicalRecord }; result: null };
  delete_record: { args: { id: string }; result: null };
  get_summary: { args: { memberId: string }; result: HealthSummary };
  get_settings: { args: NoArgs; result: AppSettings };
  save_settings: { args: { settings: AppSettings }; result: null };
  export_data: { args: NoArgs; result: string };
  wipe_all_data: { args: NoArgs; result: null };
  change_master_password: { args: { oldPassword: string; newPassword: string }; result: null };
  preview_backup: { args: { backup: string; password?: string }; result: BackupPreview };
  restore_backup: {
    args: { backup: string; mode: RestoreMode; password?: string; masterPassword?: string };
    result: RestoreResult;
  };
  export_encrypted_backup: { args: { password: string }; result: string };
  list_safety_copies: { args: NoArgs; result: SafetyCopy[] };
  read_safety_copy: { args: { fileName: string }; result: string };
}

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]["args"];
export type ResultOf<K extends CommandName> = Commands[K]["result"];

/**
 * The parameters after the command's name: nothing (or an empty object) for
 * a command without arguments, else exactly its argument object.
 */
export type ArgsParameter<K extends CommandName> = NoArgs extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];
